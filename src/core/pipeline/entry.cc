#include "core/pipeline/entry.h"

#include <array>
#include <vector>

#include "base/unicode_text.h"
#include "core/pipeline/cross_model_registry.h"
#include "core/pipeline/dispatch.h"
#include "core/pipeline/telemetry.h"
#include "protocol/validation.h"

namespace quorvyn::core {

namespace entry_detail {

std::vector<std::string_view> split_words(std::string_view s) {
  std::vector<std::string_view> words;
  std::size_t start = std::string_view::npos;
  for (std::size_t i = 0; i < s.size();) {
    std::size_t len = 1;
    bool space = base::unicode_is_white_space(base::utf8_decode_at(s, i, len));
    if (space && start != std::string_view::npos) {
      words.push_back(s.substr(start, i - start));
      start = std::string_view::npos;
    } else if (!space && start == std::string_view::npos) {
      start = i;
    }
    i += len;
  }
  if (start != std::string_view::npos) words.push_back(s.substr(start));
  return words;
}

bool word_is(std::string_view word, std::string_view lower) {
  if (word.size() != lower.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    char c = word[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != lower[i]) return false;
  }
  return true;
}

bool words_match(const std::vector<std::string_view>& words, std::initializer_list<std::string_view> shape) {
  if (words.size() != shape.size() + 1) return false;
  std::size_t i = 0;
  for (std::string_view expected : shape) {
    if (!word_is(words[i++], expected)) return false;
  }
  return true;
}

bool is_plain_name(std::string_view name) {
  for (char c : name) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    if (!ok) return false;
  }
  return true;
}

}  // namespace entry_detail

std::optional<std::string> pipeline_database_statement_target(std::string_view sql) {
  std::string_view text = protocol::proto_trim_unicode_space(sql);
  while (!text.empty() && text.back() == ';') text.remove_suffix(1);
  auto words = entry_detail::split_words(text);
  bool matched = entry_detail::words_match(words, {"create", "database"}) ||
                 entry_detail::words_match(words, {"drop", "database"}) ||
                 entry_detail::words_match(words, {"drop", "database", "if", "exists"}) ||
                 entry_detail::words_match(words, {"create", "database", "if", "not", "exists"});
  if (!matched || !entry_detail::is_plain_name(words.back())) return std::nullopt;
  return std::string(words.back());
}

void pipeline_retarget_database_statement(protocol::QuorvynRequest& request) {
  const auto* sql = std::get_if<model::SqlOp>(&request.op);
  if (sql == nullptr) return;
  const auto* exec = std::get_if<model::SqlExec>(sql);
  if (exec == nullptr) return;
  if (auto target = pipeline_database_statement_target(exec->sql)) request.database = std::move(*target);
}

base::Result<protocol::QuorvynResponse> pipeline_execute(Pipeline& pipeline, protocol::QuorvynRequest request) {
  pipeline_retarget_database_statement(request);
  const std::uint64_t started = pipeline_now_ms();
  const RequestContext context = pipeline_context_of(pipeline, request, started, false);
  const ModuleKind kind = module_kind_of(request.op);

  if (pipeline.cross_model != nullptr && pipeline.cross_model->any_active()) {
    RequestFootprint footprint = pipeline_request_footprint(request.database, request.op);
    if (!pipeline.cross_model->wait_until_clear(footprint, pipeline.settings.cross_model_wait_ms)) {
      base::EngineError timed_out = base::EngineError::timeout(
          "a cross-model transaction holds an object this request touches; retry once it finishes");
      pipeline_record_failure(pipeline, context, kind, timed_out, pipeline_elapsed_ms(started, pipeline_now_ms()));
      return base::fail(std::move(timed_out));
    }
  }

  auto result = pipeline_dispatch(pipeline, std::move(request));
  if (!result) {
    pipeline_record_failure(pipeline, context, kind, result.error(), pipeline_elapsed_ms(started, pipeline_now_ms()));
  }
  return result;
}

}  // namespace quorvyn::core
