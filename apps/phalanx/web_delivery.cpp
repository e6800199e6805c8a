#include "web_delivery.h"

#include <emscripten/emscripten.h>

#include <nlohmann/json.hpp>

// Keeps a batch, with the key in its body, for the beacon at pagehide: a beacon carries no headers.
EM_JS(void, phalanx_keep_beacon, (const char* url, const char* beaconBody), {
  Module.phalanxBeacon = {url: UTF8ToString(url), body: UTF8ToString(beaconBody)};
});

// Starts the request; its answer waits in Module.phalanxAnswer until taken.
EM_JS(void, phalanx_post_batch, (const char* url, const char* key, const char* body), {
  var u = UTF8ToString(url), k = UTF8ToString(key), b = UTF8ToString(body);
  Module.phalanxAnswer = null;
  var failed = function (e) { Module.phalanxAnswer = {status: 0, body: "", error: String(e)}; };
  try {
    // keepalive lets the request outlive the page, within the browser's 64 KB for such requests.
    fetch(u, {method: 'POST', keepalive: b.length < 60000, credentials: 'omit', cache: 'no-store',
              headers: {'Authorization': 'Bearer ' + k, 'Content-Type': 'application/json'}, body: b})
      .then(function (r) {
        return r.text().then(function (t) {
          Module.phalanxAnswer = {status: r.status, body: t, retryAfter: r.headers.get('Retry-After') || ""};
        });
      })
      .catch(failed);
  } catch (e) {
    failed(e);
  }
});

// The answer's status, or -1 while the request is under way.
EM_JS(int, phalanx_answer_status, (), { return Module.phalanxAnswer ? Module.phalanxAnswer.status : -1; });
EM_JS(int, phalanx_answer_size, (), {
  var a = Module.phalanxAnswer;
  return a ? lengthBytesUTF8(a.status ? a.body : a.error || "") + 1 : 0;
});
EM_JS(void, phalanx_take_answer, (char* out, int size), {
  var a = Module.phalanxAnswer;
  stringToUTF8(a.status ? a.body : a.error || "", out, size);
  Module.phalanxAnswer = null;
});
// The answer's Retry-After (the collector lets the page read it), before the answer is taken.
EM_JS(void, phalanx_answer_retry_after, (char* out, int size), {
  var a = Module.phalanxAnswer;
  stringToUTF8(a && a.retryAfter || "", out, size);
});
EM_JS(void, phalanx_forget_beacon, (), { Module.phalanxBeacon = null; });
EM_JS(void, phalanx_save_delivery, (), {
  if (Module.phalanxSaveStorage) Module.phalanxSaveStorage();
});

namespace phalanx_app {

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::chrono::seconds kIdleLook{1};

}  // namespace

WebDelivery::WebDelivery(const std::string& logPath, const ui::AnalyticsSettings& settings)
    : core_(logPath, settings.url, {}), key_(settings.key) {
  std::string problem;
  ui::parseAnalyticsEndpoint(settings.url, endpoint_, problem);
}

void WebDelivery::tick() {
  const Clock::time_point now = Clock::now();
  if (waiting_) {
    const int status = phalanx_answer_status();
    if (status < 0) return;
    char retryAfter[64] = "";  // longer than any form of the header: a longer one is malformed anyway
    phalanx_answer_retry_after(retryAfter, sizeof retryAfter);
    std::string body(static_cast<size_t>(phalanx_answer_size()), '\0');
    phalanx_take_answer(body.data(), static_cast<int>(body.size()));
    body.resize(body.find('\0'));
    platform::HttpResponse response{status, status ? body : "", status ? "" : body, retryAfter};
    waiting_ = false;
    if (core_.answered(sent_, response)) {
      phalanx_forget_beacon();
      phalanx_save_delivery();  // the acknowledged ids and the compacted log into the page's storage
    }
    lookAt_ = now;
    return;
  }
  if (now < lookAt_) return;
  if (!compacted_) {
    compacted_ = true;
    core_.outbox().compact();
  }
  const ui::DeliveryCore::Step step = core_.next(now, false);
  if (step.kind != ui::DeliveryCore::Step::send) {
    lookAt_ = step.kind == ui::DeliveryCore::Step::idle ? now + kIdleLook : step.until;
    return;
  }
  sent_ = step.batch;
  keepBeacon(sent_);
  phalanx_post_batch(url().c_str(), key_.c_str(), sent_.body.c_str());
  waiting_ = true;
}

void WebDelivery::leave() {
  // A batch under way is the beacon already. Otherwise what waits for company goes now: the
  // player may not come back to send it.
  if (waiting_) return;
  const ui::DeliveryCore::Step step = core_.next(Clock::now(), true);
  if (step.kind == ui::DeliveryCore::Step::send) keepBeacon(step.batch);
}

std::string WebDelivery::url() const { return endpoint_.origin() + endpoint_.eventsPath; }

void WebDelivery::keepBeacon(const ui::OutboxBatch& batch) {
  const std::string beacon = "{\"key\": " + nlohmann::json(key_).dump() + ", " + batch.body.substr(1);
  phalanx_keep_beacon(url().c_str(), beacon.c_str());
}

}  // namespace phalanx_app
