// Small text helpers shared by the configuration queries and validation rules:
// Unicode-aware trimming ("blank" means empty after trimming White_Space), the
// scheme tests of outbound endpoints, and the escaped quoted form an offending
// value is shown in.
#pragma once

#include <string>
#include <string_view>

namespace quorvyn::config {

// Drops leading and trailing code points with the Unicode White_Space property.
// Bytes that are not valid UTF-8 are never treated as white space.
std::string_view config_trim(std::string_view text);

// True when the text is empty after config_trim.
bool config_is_blank(std::string_view text);

// True when the first seven bytes are exactly "http://".
bool config_starts_with_http(std::string_view text);

// True when the text starts with "http://" or "https://" (case-sensitive): the
// schemes an outbound endpoint (model servers, webhooks, trace collectors) may use.
bool config_is_http_or_https_url(std::string_view text);

// The text enclosed in double quotes with \" \\ \t \r \n \0 escaped and other
// control or non-printable code points written as \u{hex}, so that a value with
// invisible characters shows them in a message.
std::string config_quote_debug(std::string_view text);

}  // namespace quorvyn::config
