#include "report.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include <pqxx/pqxx>

namespace collector {

namespace {

const char kFunnel[] =
    "WITH done AS ("
    "  SELECT client_day AS day, level, run_id FROM progress_events"
    "  WHERE status = 'Complete' AND level >= 0 AND level < $1),"
    " reached AS ("
    "  SELECT day, level, run_id FROM done"
    "  UNION SELECT day, (level + 1) % $1, run_id FROM done)"
    " SELECT r.day::text, r.level, count(DISTINCT r.run_id),"
    "  (SELECT count(DISTINCT d.run_id) FROM done d WHERE d.day = r.day AND d.level = r.level)"
    " FROM reached r GROUP BY r.day, r.level ORDER BY r.day, r.level";

std::string escapeXml(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '<') out += "&lt;";
    else if (c == '>') out += "&gt;";
    else if (c == '&') out += "&amp;";
    else if (c == '"') out += "&quot;";
    else out += c;
  }
  return out;
}

std::string number(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f", v);
  return buf;
}

}  // namespace

std::vector<FunnelRow> queryFunnel(EventStore& store, int levels) {
  std::vector<FunnelRow> rows;
  try {
    pqxx::read_transaction t(store.connection());
    for (const pqxx::row& r : t.exec_params(kFunnel, levels))
      rows.push_back({r[0].as<std::string>(), r[1].as<int>(), r[2].as<long long>(), r[3].as<long long>()});
  } catch (const pqxx::broken_connection& e) {
    store.dropConnection();
    throw DatabaseUnavailable(e.what());
  }
  return rows;
}

std::string funnelTable(const std::vector<FunnelRow>& rows) {
  std::string out = "day         level  reached  completed\n";
  char line[96];
  for (const FunnelRow& r : rows) {
    std::snprintf(line, sizeof line, "%-10s  %5d  %7lld  %9lld\n", r.day.c_str(), r.level + 1, r.reached, r.completed);
    out += line;
  }
  return out;
}

std::string funnelSvg(const std::vector<FunnelRow>& rows, int levels) {
  std::map<std::string, std::vector<FunnelRow>> byDay;
  long long most = 1;
  for (const FunnelRow& r : rows) {
    byDay[r.day].push_back(r);
    most = std::max(most, r.reached);
  }
  const double left = 110, bar = 36, gap = 14, plot = 220, top = 56, band = plot + 60;
  const double width = std::max(520.0, left + levels * (bar + gap) + 40);
  const double height = top + std::max<size_t>(byDay.size(), 1) * band + 10;
  std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + number(width) + "\" height=\"" +
                    number(height) + "\" viewBox=\"0 0 " + number(width) + " " + number(height) +
                    "\" font-family=\"sans-serif\" font-size=\"12\">\n";
  svg += "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n";
  svg += "<text x=\"10\" y=\"22\" font-size=\"16\" font-weight=\"bold\">Level funnel per day</text>\n";
  svg += "<rect x=\"10\" y=\"32\" width=\"12\" height=\"12\" fill=\"#b8cdee\"/><text x=\"28\" y=\"43\">reached</text>";
  svg += "<rect x=\"100\" y=\"32\" width=\"12\" height=\"12\" fill=\"#3a7bd5\"/><text x=\"118\" y=\"43\">completed</text>\n";
  if (byDay.empty()) svg += "<text x=\"10\" y=\"" + number(top + 20) + "\">No completed levels yet.</text>\n";
  double y0 = top;
  for (const auto& [day, dayRows] : byDay) {
    const double base = y0 + plot + 16;
    svg += "<text x=\"10\" y=\"" + number(y0 + plot / 2) + "\" font-weight=\"bold\">" + escapeXml(day) + "</text>\n";
    svg += "<line x1=\"" + number(left - 4) + "\" y1=\"" + number(base) + "\" x2=\"" + number(width - 30) + "\" y2=\"" +
           number(base) + "\" stroke=\"#888\"/>\n";
    for (int level = 0; level < levels; ++level) {
      long long reached = 0, completed = 0;
      for (const FunnelRow& r : dayRows)
        if (r.level == level) {
          reached = r.reached;
          completed = r.completed;
        }
      const double x = left + level * (bar + gap);
      const double hr = plot * static_cast<double>(reached) / static_cast<double>(most);
      const double hc = plot * static_cast<double>(completed) / static_cast<double>(most);
      svg += "<rect x=\"" + number(x) + "\" y=\"" + number(base - hr) + "\" width=\"" + number(bar) + "\" height=\"" +
             number(hr) + "\" fill=\"#b8cdee\"><title>Level " + std::to_string(level + 1) + ": " +
             std::to_string(reached) + " reached</title></rect>\n";
      svg += "<rect x=\"" + number(x + 6) + "\" y=\"" + number(base - hc) + "\" width=\"" + number(bar - 12) +
             "\" height=\"" + number(hc) + "\" fill=\"#3a7bd5\"><title>Level " + std::to_string(level + 1) + ": " +
             std::to_string(completed) + " completed</title></rect>\n";
      svg += "<text x=\"" + number(x + bar / 2) + "\" y=\"" + number(base - hr - 4) + "\" text-anchor=\"middle\">" +
             std::to_string(completed) + "/" + std::to_string(reached) + "</text>\n";
      svg += "<text x=\"" + number(x + bar / 2) + "\" y=\"" + number(base + 14) + "\" text-anchor=\"middle\">L" +
             std::to_string(level + 1) + "</text>\n";
    }
    y0 += band;
  }
  svg += "</svg>\n";
  return svg;
}

}  // namespace collector
