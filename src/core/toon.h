// TOON tables: the compact table text written for the `toon` output format and
// for schemas handed to language models. A header "name[n]{c1,c2}" (column
// names as given, never quoted), then one line per row, fields joined with ","
// and quoted only where they must be; no line feed after the last row.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quorvyn::core {

std::string pipeline_render_toon_table(std::string_view name, const std::vector<std::string>& columns,
                                       const std::vector<std::vector<std::string>>& rows);

// Unchanged unless the field holds a comma, double quote, line feed or carriage
// return, or begins or ends with Unicode white space; then it is enclosed in
// double quotes with inner double quotes doubled.
std::string pipeline_toon_quote_field(std::string_view field);

}  // namespace quorvyn::core
