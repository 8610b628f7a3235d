// Commands whose subsystems this build does not contain yet. Each answers with
// the same refusal; a command moves out of this file when it lands.
#include "cli/commands/commands.h"

namespace quorvyn::cli::commands {

CommandResult sql(const Args&, Io&) { return not_available("sql"); }
CommandResult sql_codec_status(const Args&, Io&) { return not_available("sql codec-status"); }
CommandResult sql_migrate_keys(const Args&, Io&) { return not_available("sql migrate-keys"); }
CommandResult llm(const Args&, Io&) { return not_available("llm"); }
CommandResult auth(const Args&, Io&) { return not_available("auth"); }
CommandResult serve(const Args&, Io&) { return not_available("serve"); }
CommandResult graph(const Args&, Io&) { return not_available("graph"); }
CommandResult cache(const Args&, Io&) { return not_available("cache"); }
CommandResult vector(const Args&, Io&) { return not_available("vector"); }
CommandResult region(const Args&, Io&) { return not_available("region"); }
CommandResult backup(const Args&, Io&) { return not_available("backup"); }
CommandResult client(const Args&, Io&) { return not_available("client"); }
CommandResult modules_list(const Args&, Io&) { return not_available("modules list"); }
CommandResult request(const Args&, Io&) { return not_available("request"); }
CommandResult storage(const Args&, Io&) { return not_available("storage"); }
CommandResult migrate(const Args&, Io&) { return not_available("migrate"); }
CommandResult document(const Args&, Io&) { return not_available("document"); }
CommandResult diagnostics(const Args&, Io&) { return not_available("diagnostics"); }

}  // namespace quorvyn::cli::commands
