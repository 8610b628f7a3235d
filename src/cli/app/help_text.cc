// The help text of `quorvyn`, printed exactly as it stands (the printer adds the final newline).
#include "cli/app/help_text.h"

namespace quorvyn::cli {

const char* const kHelpText = R"HELP(quorvyn — QuorvynDB CLI

HOW THIS TOOL REACHES YOUR DATA - read this first:
    Every command that takes --data-dir opens the data directory IN THIS
    PROCESS. It does not talk to a server, and it performs no authentication:
    the gate is the filesystem. Two
    processes cannot hold one data directory (there is a lock file), so these
    commands need the server STOPPED. A local operation is recorded in the
    audit trail as `local:<your-os-account>`.

    To reach a RUNNING server, use `quorvyn client ...`: it authenticates with
    --user/--password-env and is subject to the same roles and grants as any
    other client.

EXIT CODES:
    0          the command succeeded
    non-zero   it did not: bad arguments, a refused request, or a response the
               server answered `error` or `not_implemented`

SCRIPTING:
    --format json  prints ONE JSON document on stdout and nothing else - the
                   envelope, the payload and any warnings. Prose goes to
                   stderr, so `quorvyn ... --format json | jq` is safe. The
                   default `native` rendering joins row values with ` | ` and
                   does not quote them, so it is for people, not for parsing.

USAGE:
    quorvyn --version
    quorvyn serve [--config <path>] [--host <h>] [--port <p>] [--data-dir <dir>]   (run the full server + Studio from this one exe)
    quorvyn serve --modules cache        (single-purpose node: only the listed engines, e.g. a standalone cache server)
    quorvyn config print-default
    quorvyn config validate [<path>] [--format json]   (parse + validate a config file without starting anything)
    quorvyn modules list [--config <path>]
    quorvyn request <database> --model <model> --op <op> [--config <path>] [--output <fmt>]
    quorvyn sql "<statement>" [--format <fmt>] [--data-dir <dir>] [--cache-ttl-ms <n>]   (built-in query cache, per-request opt-in)
    quorvyn sql "SELECT * FROM t WHERE id = ?" --param 7 [--param ...]   (server-side binding; a value never becomes syntax)
    quorvyn sql "SELECT ... FROM a JOIN b ON a.x = b.x" | "SELECT c, COUNT(*) FROM t GROUP BY c"
    quorvyn document <create|insert|get|find|update|delete|list|drop> ... [--format <fmt>] [--data-dir <dir>]
    quorvyn document replace <coll> <id> --json '<obj>' [--return before|after] [--upsert]
    quorvyn document delete <coll> <id> [--return before]   (find-and-delete)
    quorvyn document insert-many <coll> --json '[{...}, {...}]'   (one atomic batch)
    quorvyn document find <coll> [--field <f> --eq <v> | --where <json-filter>] [--limit <n>]
                                [--fields a,b | --exclude-fields a,b]
                                [--sort <f>[:desc],... ] [--skip <n>]
    quorvyn document update <collection> <id> --set <json>
    quorvyn document update-one <collection> <id> [--set <json>] [--inc <json>] [--upsert]
    quorvyn document update-many <collection> [--where <json-filter> | --field <f> --eq <v>] [--set <json>] [--inc <json>]
    quorvyn document aggregate <collection> --pipeline '[{"Match":...},{"Group":...},...]'
    quorvyn vector create <coll> --dimension <n> --metric <cosine|dot|l2> [--data-dir <dir>]
    quorvyn vector upsert <coll> <id> --vector "[..]" [--metadata <json>] [--data-dir <dir>]
    quorvyn vector search <coll> --vector "[..]" [--top-k <n>] [--filter <json>] [--data-dir <dir>]
    quorvyn vector get|delete <coll> <id> | list | drop <coll> [--data-dir <dir>]
    quorvyn vector describe <coll> [--data-dir <dir>]   (dimension, metric, quantization, count)
    quorvyn vector list-vectors <coll> [--limit <n>] [--offset <n>] [--data-dir <dir>]
    quorvyn graph create <graph> | list | drop <graph> [--data-dir <dir>]
    quorvyn graph node add|get|delete <graph> <id> [--label <l>] [--props <json>] [--data-dir <dir>]
    quorvyn graph edge add|get|delete <graph> <id> [--from <n> --to <n> --label <l>] [--data-dir <dir>]
    quorvyn graph neighbors <graph> <node> [--direction outgoing|incoming|both] [--data-dir <dir>]
    quorvyn graph traverse <graph> <start> [--direction d] [--label <l>] [--max-depth <n>] [--limit <n>]
    quorvyn graph shortest-path <graph> <from> <to> [--direction d] [--label <l>] [--max-depth <n>]   (fewest hops)
    quorvyn graph weighted-shortest-path <graph> <from> <to> [--direction d] [--label <l>] [--weight-property <p>]   (least summed weight)
    quorvyn graph degree <graph> <node> [--direction d]
    quorvyn graph list-nodes|list-edges <graph> [--limit <n>] [--offset <n>]
    quorvyn graph query <graph> "MATCH (n:Label) WHERE ... RETURN ... ORDER BY ... LIMIT n"   (read-only Cypher subset)
    quorvyn llm schema [--format toon] [--data-dir <dir>]
    quorvyn llm context --sql "<query>" [--sql ...] [--collection <c>] [--format toon] [--data-dir <dir>]
    quorvyn region status|topology [--config <path>]
    quorvyn region route-plan --op <sql-read|sql-write|document-read|document-write|cache|llm> [--config <path>]
    quorvyn region events list --data-dir <dir>
    quorvyn sql "UPDATE t SET col = val WHERE id = 1" | "DELETE FROM t WHERE id = 1"
    quorvyn sql "CREATE INDEX idx ON t(col)" | "DROP INDEX idx"
    quorvyn document index create <collection> <index> --field <f> [--unique]
    quorvyn document index list|drop <collection> [<index>]
    quorvyn storage check|stats|compact --data-dir <dir> [--key-file <f>]   (--key-file for an encrypted dir)
    quorvyn sql codec-status --data-dir <dir> --database <db>   (which SQL key codec a database's keys use)
    quorvyn sql migrate-keys --data-dir <dir> --database <db>   (v1 -> v2 ordered keys; the server MUST be stopped)
    quorvyn storage keygen --out <key-file> [--force]   (generate an AES-256 key for encryption at rest)
    quorvyn storage index check|rebuild --data-dir <dir>   (v2 on-disk index)
    quorvyn storage migrate --data-dir <dir> --backup-dir <dir>   (upgrade the on-disk format; backs up and verifies first)
    quorvyn storage rollback --backup-dir <dir> --data-dir <dir> --confirm   (undo the above)
    quorvyn storage enable-v2-frames --data-dir <dir> --confirm   (per-member CRC + commit trailer; ONE-WAY DOOR)
    quorvyn storage rotate-key --data-dir <dir> --old-key-file <f> --new-key-file <f> --confirm
    quorvyn backup create --data-dir <dir> --out <dir> [--force] [--allow-live-source]
    quorvyn backup restore --from <dir> --to <dir> [--force] [--dry-run] [--to-event <id>]
    quorvyn backup verify --from <dir>
    quorvyn backup chain verify --root <dir>
    quorvyn diagnostics collect [--config <path>] [--data-dir <dir>] [--out <dir>] [--include-logs]
    quorvyn region replicate-once --from-addr <host:port> --to-addr <host:port> --user <u> --password-env <ENV> [--from-user <u>] [--from-password-env <ENV>] [--consumer <name>] [--batch <n>] [--start-after <event-id>]   (stream a RUNNING primary)
    quorvyn region replicate-once --from <dir> --to-addr <host:port> --user <u> --password-env <ENV>   (offline seed from a STOPPED primary's data directory)
    quorvyn region replicate-follow --from-addr <host:port>|--from <dir> --to-addr <host:port> --user <u> --password-env <ENV> [--interval-ms <n>] [--max-passes <n>]   (continuous HA replication; prints cursor/head/lag each pass)
    quorvyn cache set <key> <value> [--namespace <ns>] [--ttl-ms <n>] [--data-dir <dir>]
    quorvyn cache get|delete|exists|ttl <key> [--namespace <ns>] [--data-dir <dir>]
    quorvyn cache incr <key> [--by <n>] | expire <key> --ttl-ms <n> | persist <key> [--namespace <ns>]
    quorvyn cache keys [--namespace <ns>] [--pattern <glob>] [--limit <n>]   (list live keys + TTLs)
    quorvyn cache setnx <key> <value> [--ttl-ms <n>] [--namespace <ns>] [--data-dir <dir>]
    quorvyn auth init-admin --user <u> --password-env <ENV> --data-dir <dir> [--key-file <f>] [--force]
    (every `quorvyn auth` command accepts --key-file <f> for an encrypted data dir)
    quorvyn auth user add <username> --role <r> --password-env <ENV> --data-dir <dir>
    quorvyn auth user list|disable <username?> --data-dir <dir>
    quorvyn auth user grant <username> --database <db> --role <r> --data-dir <dir>   (REQUIRED: a new user is denied every database until granted)
    quorvyn auth user revoke <username> --database <db> --data-dir <dir>
    quorvyn auth user grants <username> --data-dir <dir>
    quorvyn auth role add <name> [--permissions p1,p2] [--inherits role1,role2] [--objects t1,coll2] --data-dir <dir>   (custom role; inherits built-in or custom roles; --objects confines it to those tables/collections/graphs)
    quorvyn auth role list|drop <name?> --data-dir <dir>
    quorvyn auth apikey create --user <u> [--ttl-s <n>] [--label <l>] --data-dir <dir>   (log in with the key as the password)
    quorvyn auth apikey list [--user <u>] | revoke <id> --data-dir <dir>
    quorvyn auth apikey rotate <id> [--grace-s <n>] --data-dir <dir>   (new secret, same id; the old one stops, or after the grace period)
    quorvyn storage compression --data-dir <dir> (--enable | --disable) [--min-bytes <n>]
    quorvyn storage repair --data-dir <damaged> (--out <new> | --in-place) [--from-backup <logical>] --confirm   (salvage a corrupted store)
    quorvyn storage scrub --data-dir <dir>   (check every record's checksum; writes nothing)
    quorvyn client ping --addr <host:port> [--timeout-ms <n>]
    (every database-scoped `quorvyn client` command accepts --database <db>; default `main`.
     `ping` is a protocol frame and addresses no database.)
    quorvyn client cache get|set <key> [<value>] --addr <host:port> --user <u> --password-env <ENV> [--database <db>]
    quorvyn client sql "<statement>" --addr <host:port> --user <u> --password-env <ENV> [--database <db>] [--format native|toon]
    quorvyn client document <create|insert|get|find|delete|drop|list> ... --addr <host:port> --user <u> --password-env <ENV> [--database <db>]
    quorvyn client admin in-doubt --addr <host:port> --user <u> --password-env <ENV> [--database <db>] [--min-age-ms <n>]   (stranded 2PC transactions)
    quorvyn client admin force-resolve --txn <id> --decision commit|abort --confirm --addr <host:port> --user <u> --password-env <ENV>
    quorvyn migrate new <name> [--dir <d>]   (creates NNNN_<name>.up.sql / .down.sql)
    quorvyn migrate up [--to <version>] | down [--steps <n>] | status  [--dir <d>] --addr <host:port> --user <u> --password-env <ENV> [--database <db>]

OPTIONS:
    --model <model>     sql | document | cache | vector | graph | llm | cluster
    --op <op>           ping | status
    --output <fmt>      native | json | toon | markdown   (default native)
    --namespace <ns>    cache namespace (default "default")
    --ttl-ms <n>        cache TTL in milliseconds (set only)
    --data-dir <dir>    storage directory (default from config, ./data)
    --key-file <f>      encryption key file for an encrypted data directory
    --config <path>     config file (TOML)
    --format <fmt>      native | json | toon | markdown   (default native; json is the scripting mode)
    --timeout-ms <n>    bound on a `client` command's connect/read/write (default 30000; 0 waits forever)
    -V, --version       Print version and exit.
    -h, --help          Print this help and exit.)HELP";

}  // namespace quorvyn::cli
