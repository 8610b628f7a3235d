// The record frame, the value readers and the enumerated values, worked on
// [compute], [server] and [logging] level.
#include <gtest/gtest.h>

#include "config/config_read_test_util.h"
#include "config/config_read_values.h"

namespace quorvyn::config {
namespace {

using config_read_test::expect_reads;
using config_read_test::expect_refused;
using config_read_test::read_config;

TEST(ConfigReadFrame, ComputeForms) {
  expect_reads({
      {"[compute]\nbackend = \"cuda\"\n", [](Config& c) { c.compute.backend = "cuda"; }},
      {"[compute]\n", [](Config&) {}},
      {"compute = { backend = \"cpu\" }\n", [](Config& c) { c.compute.backend = "cpu"; }},
      {"compute = [\"cpu\"]\n", [](Config& c) { c.compute.backend = "cpu"; }},
      {"compute = []\n", [](Config&) {}},
      {"compute = [\"cpu\", 7, { x = 1 }]\n", [](Config& c) { c.compute.backend = "cpu"; }},
      {"[compute]\nbackend = \"gpu\"\n", [](Config& c) { c.compute.backend = "gpu"; }},
  });
  expect_refused({
      {"compute = \"cpu\"\n", "invalid type: string \"cpu\", expected struct ComputeConfig", {"compute"}},
      {"compute = 3\n", "invalid type: integer `3`, expected struct ComputeConfig"},
      {"compute = 2.5\n", "invalid type: floating point `2.5`, expected struct ComputeConfig"},
      {"compute = true\n", "invalid type: boolean `true`, expected struct ComputeConfig"},
      {"compute = 1979-05-27T07:32:00Z\n", "unknown field `$__toml_private_datetime`, expected `backend`"},
      {"[compute]\nbackend = \"cpu\"\nthreads = 4\n", "unknown field `threads`, expected `backend`"},
      {"[compute]\nBackend = \"cpu\"\n", "unknown field `Backend`, expected `backend`"},
      {"[compute]\nbackend = 3\n", "invalid type: integer `3`, expected a string", {"compute", "backend"}},
      {"compute = [3]\n", "invalid type: integer `3`, expected a string", {"compute"}},
      {"[[compute]]\n", "invalid type: map, expected a string"},
      {"[compute]\nx = 1\ny = 2\n", "unknown field `x`, expected `backend`"},
  });
}

TEST(ConfigReadFrame, ErrorPositionsPointAtTheValueOrKey) {
  auto r = read_config("[compute]\nbackend = 3\n");
  ASSERT_FALSE(r);
  ASSERT_TRUE(r.error().position);
  EXPECT_EQ(r.error().position->start, 20u);
  EXPECT_EQ(r.error().position->end, 21u);
  r = read_config("compute = [1, \"a\"]\n");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().position->start, 11u);  // the element, not the array
  r = read_config("[compute]\nthreads = 4\n");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().position->start, 10u);
  EXPECT_EQ(r.error().position->end, 17u);
}

TEST(ConfigReadFrame, ScalarKinds) {
  expect_reads({
      {"server.port = 65535\n", [](Config& c) { c.server.port = 65535; }},
      {"server.port = 0\n", [](Config& c) { c.server.port = 0; }},
      {"server.rate_limit_per_sec = 4294967295\n", [](Config& c) { c.server.rate_limit_per_sec = 4294967295u; }},
      {"server.query_sample_every = 9223372036854775807\n",
       [](Config& c) { c.server.query_sample_every = 9223372036854775807ull; }},
      {"server.max_connections = 0x10\n", [](Config& c) { c.server.max_connections = 16; }},
      {"server.host = \"\"\n", [](Config& c) { c.server.host = ""; }},
      {"server = [\"0.0.0.0\", 9000]\n",
       [](Config& c) {
         c.server.host = "0.0.0.0";
         c.server.port = 9000;
       }},
      {"server = [\"h\", 1, \"p\", \"n\", \"r\", 1, 2, 3, 4, 5, 6, 7, \"x\"]\n",
       [](Config& c) { c.server = ServerConfig{"h", 1, "p", "n", "r", 1, 2, 3, 4, 5, 6, 7}; }},
  });
  expect_refused({
      {"server.port = 65536\n", "invalid value: integer `65536`, expected u16", {"server", "port"}},
      {"server.port = 70000\n", "invalid value: integer `70000`, expected u16"},
      {"server.port = -1\n", "invalid value: integer `-1`, expected u16"},
      {"server.port = \"8427\"\n", "invalid type: string \"8427\", expected u16"},
      {"server.port = 8080.0\n", "invalid type: floating point `8080.0`, expected u16"},
      {"server.rate_limit_burst = 4294967296\n", "invalid value: integer `4294967296`, expected u32"},
      {"server.shutdown_grace_secs = -1\n", "invalid value: integer `-1`, expected u64"},
      {"server.max_connections = -1\n", "invalid value: integer `-1`, expected usize"},
      {"server.shutdown_grace_secs = 2.0\n", "invalid type: floating point `2.0`, expected u64"},
      {"storage.fsync = 1\n", "invalid type: integer `1`, expected a boolean"},
      {"storage.fsync = \"true\"\n", "invalid type: string \"true\", expected a boolean"},
      {"server.host = true\n", "invalid type: boolean `true`, expected a string"},
      {"server.host = 1979-05-27\n", "invalid type: map, expected a string"},
      {"server.host = \"a\\\"b\\\\\\t\"\nserver.port = \"x\\u0001\"\n",
       "invalid type: string \"x\\u{1}\", expected u16"},
      {"server = 5\n", "invalid type: integer `5`, expected struct ServerConfig"},
      {"server = 1979-05-27T07:32:00Z\n",
       "unknown field `$__toml_private_datetime`, expected one of `host`, `port`, `protocol`, `node_id`, "
       "`region_id`, `shutdown_grace_secs`, `max_connections`, `idle_in_transaction_timeout_secs`, "
       "`max_pending_writes_per_transaction`, `rate_limit_per_sec`, `rate_limit_burst`, `query_sample_every`"},
      {"[[server]]\nhost = \"x\"\n", "invalid type: map, expected a string"},
      {"[server]\nHost = \"x\"\n",
       "unknown field `Host`, expected one of `host`, `port`, `protocol`, `node_id`, `region_id`, "
       "`shutdown_grace_secs`, `max_connections`, `idle_in_transaction_timeout_secs`, "
       "`max_pending_writes_per_transaction`, `rate_limit_per_sec`, `rate_limit_burst`, `query_sample_every`"},
      {"[server]\nnode-id = \"x\"\n",
       "unknown field `node-id`, expected one of `host`, `port`, `protocol`, "
       "`node_id`, `region_id`, `shutdown_grace_secs`, `max_connections`, "
       "`idle_in_transaction_timeout_secs`, `max_pending_writes_per_transaction`, "
       "`rate_limit_per_sec`, `rate_limit_burst`, `query_sample_every`"},
      {"[server]\nport = 1.5\nhost = 3\n", "invalid type: floating point `1.5`, expected u16"},
      {"server.port = inf\n", "invalid type: floating point `inf`, expected u16"},
      {"server.port = nan\n", "invalid type: floating point `NaN`, expected u16"},
  });
}

TEST(ConfigReadFrame, LogLevelForms) {
  auto level = [](LogLevel l) { return [l](Config& c) { c.logging.level = l; }; };
  expect_reads({
      {"logging.level = \"info\"\n", level(LogLevel::Info)},
      {"logging.level = \"off\"\n", level(LogLevel::Off)},
      {"logging.level = { warn = {} }\n", level(LogLevel::Warn)},
      {"logging.level = { warn = [] }\n", level(LogLevel::Warn)},
      {"[logging.level]\ndebug = {}\n", level(LogLevel::Debug)},
  });
  const std::string levels = "expected one of `debug`, `info`, `warn`, `error`, `off`";
  expect_refused({
      {"logging.level = \"INFO\"\n", "unknown variant `INFO`, " + levels, {"logging", "level"}},
      {"logging.level = \"Info\"\n", "unknown variant `Info`, " + levels},
      {"logging.level = { warn = 1 }\n", "expected table, found integer"},
      {"logging.level = { warn = \"x\" }\n", "expected table, found string"},
      {"logging.level = { warn = 1979-05-27 }\n", "expected table, found datetime"},
      {"logging.level = { warn = { x = 1 } }\n", "expected empty table"},
      {"logging.level = { warn = [1] }\n", "expected empty array"},
      {"logging.level = {}\n", "wanted exactly 1 element, found 0 elements"},
      {"logging.level = { warn = {}, off = {} }\n", "wanted exactly 1 element, more than 1 element"},
      {"logging.level = { verbose = {} }\n", "unknown variant `verbose`, " + levels},
      {"logging.level = 3\n", "wanted string or table"},
      {"logging.level = true\n", "wanted string or table"},
      {"logging.level = [\"info\"]\n", "wanted string or table"},
      {"logging.level = 1979-05-27\n", "wanted string or table"},
  });
}

TEST(ConfigReadFrame, TextLists) {
  expect_reads({
      {"time_travel.databases = []\n", [](Config&) {}},
      {"time_travel.databases = [\"a\", \"b\", \"a\"]\n",
       [](Config& c) {
         c.time_travel.databases = {"a", "b", "a"};
       }},
  });
  expect_refused({
      {"time_travel.databases = \"a\"\n", "invalid type: string \"a\", expected a sequence"},
      {"time_travel.databases = [\"a\", 1]\n",
       "invalid type: integer `1`, expected a string",
       {"time_travel", "databases"}},
      {"time_travel.databases = { a = 1 }\n", "invalid type: map, expected a sequence"},
  });
}

TEST(ConfigReadFrame, DocumentLevelRules) {
  expect_reads({
      {"[logging.audit]\nenabled = true\n[logging]\nlevel = \"warn\"\n",
       [](Config& c) {
         c.logging.audit.enabled = true;
         c.logging.level = LogLevel::Warn;
       }},
      {"[raft]\n[compute]\nbackend = \"cpu\"\n[server]\n", [](Config& c) { c.compute.backend = "cpu"; }},
  });
  // The first fault in file order hides later ones.
  expect_refused({
      {"[tls]\nx = 1\n[compute]\ny = 1\n",
       "unknown field `x`, expected one of `enabled`, `cert_file`, `key_file`, `ca_file`, `require_client_cert`"},
      {"[compute]\ny = 1\n[tls]\nx = 1\n", "unknown field `y`, expected `backend`"},
  });
}

}  // namespace
}  // namespace quorvyn::config
