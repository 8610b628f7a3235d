// `config print-default` and `config validate`: show the built-in
// configuration, or check a file, without opening or binding anything.
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "cli/app/options.h"
#include "cli/commands/commands.h"
#include "cli/output/print.h"
#include "config/config.h"
#include "config/config_load.h"
#include "config/config_queries.h"
#include "config/config_toml_writer.h"
#include "config/config_validate.h"

namespace quorvyn::cli::commands {

namespace config_command_detail {

using config::Config;

// Where the Studio's front-end development server listens on this machine.
constexpr const char* kStudioDevOrigin = "http://localhost:5173";

std::string host_port(const std::string& host, std::uint16_t port) { return fmt::format("{}:{}", host, port); }

bool metrics_served(const config::Config& c) {
  switch (c.observability.metrics) {
    case config::MetricsExposure::Off:
      return false;
    case config::MetricsExposure::Public:
      return true;
    case config::MetricsExposure::Loopback:
      return config::config_is_loopback_host(c.observability.host);
  }
  return false;
}

std::vector<std::string> advisories(const config::Config& c) {
  std::vector<std::string> out;
  const auto& obs = c.observability;
  const bool loopback = config::config_is_loopback_host(obs.host);
  if (!obs.enabled && !c.bridge.enabled) {
    out.push_back(
        "[observability] enabled = false and [bridge] enabled = false \u2014 nothing serves /healthz, /readyz or "
        "/metrics, so this node answers no orchestrator probe and exports no metric. Set [observability] enabled = "
        "true (the default).");
  } else if (obs.enabled && obs.metrics == config::MetricsExposure::Off) {
    out.push_back(
        "[observability] metrics = \"off\" \u2014 the probe listener answers /healthz and /readyz but serves no "
        "Prometheus exposition.");
  } else if (obs.enabled && obs.metrics == config::MetricsExposure::Loopback && !loopback) {
    out.push_back(fmt::format(
        "[observability] host = \"{}\" is not loopback and metrics = \"loopback\", so GET /metrics answers 403 while "
        "/healthz and /readyz answer normally. That is deliberate \u2014 the exposition names this node, its region "
        "and its consensus state. Set metrics = \"public\" once the port is restricted at the network.",
        obs.host));
  } else if (obs.enabled && obs.metrics == config::MetricsExposure::Public && !loopback) {
    out.push_back(
        fmt::format("[observability] metrics = \"public\" on {}:{} \u2014 the Prometheus exposition is readable, "
                    "unauthenticated, by anything that can reach that port.",
                    obs.host, obs.port));
  }
  if (!c.logging.to_file && !c.logging.request_log && !c.logging.audit.enabled) {
    out.push_back(
        "[logging] writes nothing to disk \u2014 to_file = false, request_log = false and audit.enabled = false. Only "
        "`to_stderr` remains, so a process whose supervisor does not capture stderr (the Windows service has no "
        "console at all) leaves nothing to read after an incident.");
  }
  if (c.security.dev_auth) {
    out.push_back(
        "[security] dev_auth = true accepts ANY non-empty username/secret and grants the `admin` role. Startup "
        "already refuses this on a non-loopback bind; on loopback it is legal and still means no password protects "
        "this data directory.");
  }
  if (c.security.allow_default_admin) {
    out.push_back(
        "[security] allow_default_admin = true seeds a built-in administrator at startup. Supply "
        "default_admin_password, or seed one with `quorvyn auth init-admin` and set this to false.");
  }
  if (c.bridge.enabled && c.bridge.allowed_origins.empty()) {
    out.push_back(fmt::format(
        "[bridge] allowed_origins is empty \u2014 the bridge answers no cross-origin browser request. A Studio dev "
        "server on {} will be refused until that origin is listed.",
        kStudioDevOrigin));
  }
  return out;
}

void print_summary(const config::Config& c, const std::optional<std::string>& path,
                   const std::vector<std::string>& notes, std::ostream& out) {
  out << (path ? *path + ": valid" : std::string("built-in defaults: valid")) << '\n';
  out << "listen     : " << host_port(c.server.host, c.server.port) << '\n';
  out << "bridge     : " << (c.bridge.enabled ? host_port(c.bridge.host, c.bridge.port) : "disabled") << '\n';
  if (c.observability.enabled) {
    out << "probes     : " << host_port(c.observability.host, c.observability.port) << " (/healthz, /readyz, /metrics "
        << (metrics_served(c) ? "served" : "withheld") << ")\n";
  } else {
    out << "probes     : disabled\n";
  }
  out << "data_dir   : " << c.storage.data_dir << '\n';
  out << "auth       : " << (c.security.dev_auth ? "dev (insecure)" : "password") << '\n';
  if (notes.empty()) out << "(no advisories)\n";
  for (const auto& n : notes) out << "advisory   : " << n << '\n';
}

nlohmann::json summary_json(const config::Config& c, const std::optional<std::string>& path,
                            const std::vector<std::string>& notes) {
  nlohmann::json probes = nullptr;
  if (c.observability.enabled) {
    probes = {{"listen", host_port(c.observability.host, c.observability.port)},
              {"metrics", std::string(config::config_name(c.observability.metrics))},
              {"metrics_served", metrics_served(c)}};
  }
  return {{"advisories", notes},
          {"bridge", c.bridge.enabled ? nlohmann::json(host_port(c.bridge.host, c.bridge.port)) : nullptr},
          {"data_dir", c.storage.data_dir},
          {"dev_auth", c.security.dev_auth},
          {"listen", host_port(c.server.host, c.server.port)},
          {"path", path ? nlohmann::json(*path) : nullptr},
          {"probes", probes},
          {"status", "ok"}};
}

}  // namespace config_command_detail

CommandResult config_print_default(const Args&, Io& io) {
  auto text = config::config_dump_redacted(config::config_default());
  if (!text) return std::unexpected(text.error().to_string());
  io.out << *text;
  return {};
}

CommandResult config_validate(const Args& args, Io& io) {
  using namespace config_command_detail;
  auto format = cli_output_format(args);
  if (!format) return std::unexpected(format.error());
  const bool json = *format == model::OutputFormat::Json;

  std::optional<std::string> path;
  auto positional = cli_positional_args(args);
  if (!positional.empty()) {
    path = positional.front();
  } else {
    path = cli_flag_value(args, "--config");
  }

  auto fail = [&](std::string message, const char* stage) -> CommandResult {
    if (json) {
      nlohmann::json failure = {{"error", {{"message", message}}},
                                {"path", path ? nlohmann::json(*path) : nullptr},
                                {"stage", stage},
                                {"status", "invalid"}};
      io.out << cli_json_pretty(failure) << '\n';
    }
    return std::unexpected(std::move(message));
  };

  config::Config config;
  if (path) {
    auto loaded = config::config_load_file(*path);
    if (!loaded) return fail(fmt::format("{}: {}", *path, loaded.error().to_string()), "parse");
    config = std::move(*loaded);
  } else {
    config = config::config_default();
  }
  if (auto valid = config::config_validate(config); !valid) return fail(valid.error().to_string(), "validate");

  auto notes = advisories(config);
  if (json) {
    io.out << cli_json_pretty(summary_json(config, path, notes)) << '\n';
  } else {
    print_summary(config, path, notes, io.out);
  }
  return {};
}

}  // namespace quorvyn::cli::commands
