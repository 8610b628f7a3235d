// Every command handler of `quorvyn`. Each receives the arguments its
// dispatch shape hands it, prints its own results and returns success or one
// failure message.
#pragma once

#include "cli/app/dispatch.h"

namespace quorvyn::cli::commands {

CommandResult sql(const Args& args, Io& io);
CommandResult sql_codec_status(const Args& args, Io& io);
CommandResult sql_migrate_keys(const Args& args, Io& io);
CommandResult llm(const Args& args, Io& io);
CommandResult auth(const Args& args, Io& io);
CommandResult serve(const Args& args, Io& io);
CommandResult graph(const Args& args, Io& io);
CommandResult cache(const Args& args, Io& io);
CommandResult config_validate(const Args& args, Io& io);
CommandResult config_print_default(const Args& args, Io& io);
CommandResult vector(const Args& args, Io& io);
CommandResult region(const Args& args, Io& io);
CommandResult backup(const Args& args, Io& io);
CommandResult client(const Args& args, Io& io);
CommandResult modules_list(const Args& args, Io& io);
CommandResult request(const Args& args, Io& io);
CommandResult storage(const Args& args, Io& io);
CommandResult migrate(const Args& args, Io& io);
CommandResult document(const Args& args, Io& io);
CommandResult diagnostics(const Args& args, Io& io);

}  // namespace quorvyn::cli::commands
