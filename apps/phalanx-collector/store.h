// The events in PostgreSQL: one row per event id, however often a batch is sent. The table is
// made by versioned migrations on first start; several collectors may start at once over one
// database (the migrations run under an advisory lock).
#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <pqxx/connection>

#include "ingest.h"

namespace collector {

// Thrown when the database cannot be reached or drops the connection; the batch may be sent again.
struct DatabaseUnavailable : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct StoreResult {
  bool conflict = false;      // an id is stored with another body; nothing of the batch was stored
  std::string conflictingId;  // then the first such id
  size_t added = 0;           // rows new to the table
};

class EventStore {
 public:
  // Does not connect yet; each thread that stores gets its own connection on first use.
  explicit EventStore(std::string databaseUrl);
  ~EventStore();

  // Brings the schema to the newest version. Throws DatabaseUnavailable, or pqxx errors for a
  // database that refuses the migration.
  void migrate();
  // The schema version the database is at (0 before the first migration).
  int schemaVersion();
  // Stores the batch in one transaction: each event once; a repeat with the same body is fine.
  StoreResult store(const std::vector<Event>& events);

  // A connection of the calling thread, made (and prepared) on first use or after a drop.
  pqxx::connection& connection();
  // Forgets the calling thread's connection (after it broke).
  void dropConnection();

 private:
  StoreResult storeOnce(const std::vector<Event>& events);
  std::string url_;
};

// The schema's versions, oldest first: version i + 1 is migrations()[i].
const std::vector<std::string>& migrations();

}  // namespace collector
