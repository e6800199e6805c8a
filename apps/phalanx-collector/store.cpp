#include "store.h"

#include <map>

#include <pqxx/pqxx>

namespace collector {

namespace {

// Any fixed number: the collectors' shared lock for migrating.
constexpr long long kMigrationLock = 0x7068616c616e78;  // "phalanx"

thread_local std::map<const EventStore*, std::unique_ptr<pqxx::connection>> connections;

const char kInsert[] =
    "INSERT INTO progress_events (event_id, run_id, status, text, level, client_time_ms, client_day) "
    "VALUES ($1, $2, $3, $4, CASE WHEN $4 ~ '^Level: [0-9]{1,6}$' THEN substr($4, 8)::integer END, $5, "
    "date '1970-01-01' + ($5::bigint / 86400000)::integer) "
    "ON CONFLICT (event_id) DO NOTHING";
const char kStored[] = "SELECT status, text, client_time_ms FROM progress_events WHERE event_id = $1";

template <class F>
auto guarded(EventStore& store, F&& f) {
  try {
    return f();
  } catch (const pqxx::broken_connection& e) {
    store.dropConnection();
    throw DatabaseUnavailable(e.what());
  } catch (const pqxx::in_doubt_error& e) {
    store.dropConnection();
    throw DatabaseUnavailable(e.what());
  }
}

}  // namespace

const std::vector<std::string>& migrations() {
  static const std::vector<std::string> all = {
      // 1: the events. The id is the key: a batch sent twice stores nothing the second time.
      "CREATE TABLE progress_events ("
      "  event_id text PRIMARY KEY,"
      "  run_id text NOT NULL,"
      "  status text NOT NULL CHECK (status IN ('Start', 'Complete', 'Fail')),"
      "  text text NOT NULL,"
      "  level integer,"
      "  client_time_ms bigint NOT NULL,"
      "  client_day date NOT NULL,"
      "  received_at timestamptz NOT NULL DEFAULT now());"
      // The funnel reads completions by level and day, counting runs.
      "CREATE INDEX progress_events_funnel ON progress_events (status, level, client_day, run_id);",
  };
  return all;
}

EventStore::EventStore(std::string databaseUrl) : url_(std::move(databaseUrl)) {}

EventStore::~EventStore() { connections.erase(this); }

pqxx::connection& EventStore::connection() {
  std::unique_ptr<pqxx::connection>& c = connections[this];
  if (c && !c->is_open()) c.reset();
  if (!c) {
    try {
      c = std::make_unique<pqxx::connection>(url_);
      c->prepare("insert_event", kInsert);
      c->prepare("stored_event", kStored);
    } catch (const pqxx::broken_connection& e) {
      c.reset();
      throw DatabaseUnavailable(e.what());
    }
  }
  return *c;
}

void EventStore::dropConnection() { connections.erase(this); }

void EventStore::migrate() {
  guarded(*this, [&] {
    pqxx::work w(connection());
    w.exec1("SELECT pg_advisory_xact_lock(" + std::to_string(kMigrationLock) + ")");
    w.exec0(
        "CREATE TABLE IF NOT EXISTS phalanx_schema_version ("
        "  version integer PRIMARY KEY, applied_at timestamptz NOT NULL DEFAULT now())");
    const int at = w.exec1("SELECT coalesce(max(version), 0) FROM phalanx_schema_version")[0].as<int>();
    for (size_t v = static_cast<size_t>(at); v < migrations().size(); ++v) {
      w.exec(migrations()[v]);
      w.exec0("INSERT INTO phalanx_schema_version (version) VALUES (" + std::to_string(v + 1) + ")");
    }
    w.commit();
    return 0;
  });
}

int EventStore::schemaVersion() {
  return guarded(*this, [&] {
    pqxx::work w(connection());
    const pqxx::result exists = w.exec("SELECT to_regclass('phalanx_schema_version') IS NOT NULL");
    if (!exists[0][0].as<bool>()) return 0;
    return w.exec1("SELECT coalesce(max(version), 0) FROM phalanx_schema_version")[0].as<int>();
  });
}

StoreResult EventStore::store(const std::vector<Event>& events) {
  // A connection made before the database restarted breaks on its first use, though the database
  // is back: one more try on a fresh connection, rather than sending the game away for a fault
  // already over. (A batch may be stored twice over: each event is kept once.)
  const auto kept = connections.find(this);
  const bool hadConnection = kept != connections.end() && kept->second;
  try {
    return storeOnce(events);
  } catch (const DatabaseUnavailable&) {
    if (!hadConnection) throw;
  }
  return storeOnce(events);
}

StoreResult EventStore::storeOnce(const std::vector<Event>& events) {
  return guarded(*this, [&] {
    StoreResult result;
    pqxx::work w(connection());
    for (const Event& e : events) {
      const pqxx::result r = w.exec_prepared("insert_event", e.id, e.runId(), e.status, e.text, e.time);
      if (r.affected_rows() == 1) {
        ++result.added;
        continue;
      }
      const pqxx::row kept = w.exec_prepared1("stored_event", e.id);
      if (kept[0].as<std::string>() != e.status || kept[1].as<std::string>() != e.text ||
          kept[2].as<long long>() != e.time) {
        // Leaving without commit rolls the whole batch back.
        result.conflict = true;
        result.conflictingId = e.id;
        result.added = 0;
        return result;
      }
    }
    w.commit();
    return result;
  });
}

}  // namespace collector
