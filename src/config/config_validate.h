// Validation of a complete Config: a fixed list of 27 rules run in order, the
// first broken one refusing the configuration with a sentence that names the key
// to change. Each rule is its own function over the section it checks, so other
// subsystems can run one alone (admission runs config_check_statement_timeouts).
// Rules return the message, or nothing when they hold. Validation never changes
// the configuration; its only side effect is a warning on stderr for a small
// [storage] segment_max_bytes.
#pragma once

#include <optional>
#include <string>

#include "base/error.h"
#include "config/config.h"

namespace quorvyn::config {

// An EngineError of the Config kind carrying a copy of the message.
base::EngineError config_validation_error(std::string_view message);

// Runs every rule in order; the first message comes back as EngineError::Config.
base::Status config_validate(const Config& config);

// [embedding]: url (when set) must be http:// or https://, then model is required.
std::optional<std::string> config_check_embedding(const EmbeddingConfig& embedding);
// [chat_model]: the same rule as [embedding], with the section's own messages.
std::optional<std::string> pipeline_is_plain_http_url(const ChatModelConfig& chat_model);
std::optional<std::string> config_check_index_advisor(const IndexAdvisorConfig& advisor);
// Every [[s3.keys]] entry, whether or not the gateway is enabled.
std::optional<std::string> config_check_s3_keys(const S3Config& s3);
std::optional<std::string> config_check_statement_timeouts(const ResourcesConfig& resources);
std::optional<std::string> config_check_cache(const CacheConfig& cache);
std::optional<std::string> config_check_cdc(const CdcConfig& cdc);
std::optional<std::string> config_check_tracing(const TracingConfig& tracing);
std::optional<std::string> config_check_time_travel(const TimeTravelConfig& time_travel);
std::optional<std::string> config_check_sync_rule(const SyncRule& rule);
std::optional<std::string> config_check_cache_refresh_rule(const CacheRefreshRule& rule);
std::optional<std::string> config_check_llm(const LlmConfig& llm);
// Also writes a one-line warning to stderr when segments are below 4 MiB.
std::optional<std::string> config_check_storage(const StorageConfig& storage);
std::optional<std::string> config_check_tls(const TlsConfig& tls);

}  // namespace quorvyn::config
