#!/usr/bin/env bash
# Prepares a PostgreSQL server for a shared order book (README, "Several
# computers"). Run it once on the server by its administrator, as a
# PostgreSQL superuser, for example:
#
#   sudo -u postgres bash scripts/setup-order-server.sh [DATABASE]
#
# psql reaches the server as PGHOST, PGPORT and PGUSER say (a Unix socket
# folder works as PGHOST). It makes, when absent:
#   vermata_owner   owns the database and the book's tables; the program,
#                   connected with this role, makes and migrates the schema
#   vermata_clerk   may read and add orders, advertisers and payments, take
#                   numbers, rename advertisers; may not change an order
#   vermata_layout  a clerk that also marks orders taken into the ads list,
#                   waiting again or cancelled
# and the database (default "vermata"), then has the program make the book's
# schema in it when the program is installed here (vermata --orders URL
# --orders-schema, connected as the administrator acting as vermata_owner).
# No password is set or stored: set them with psql's \password, or give each
# clerk a login role of their own that is a member of vermata_clerk.
set -euo pipefail

database=${1:-vermata}
case "$database" in
*[!a-z0-9_]* | "")
  echo "setup-order-server.sh: the database name may hold only a-z, 0-9 and _" >&2
  exit 2
  ;;
esac
vermata=${VERMATA:-vermata}
psql=(psql -X -q -v ON_ERROR_STOP=1)

"${psql[@]}" -d postgres <<SQL
SET client_min_messages = warning;
DO \$roles\$ BEGIN
  IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = 'vermata_owner') THEN
    CREATE ROLE vermata_owner LOGIN;
  END IF;
  IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = 'vermata_clerk') THEN
    CREATE ROLE vermata_clerk LOGIN;
  END IF;
  IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = 'vermata_layout') THEN
    CREATE ROLE vermata_layout LOGIN;
  END IF;
END \$roles\$;
GRANT vermata_clerk TO vermata_layout;
SELECT 'CREATE DATABASE $database OWNER vermata_owner ENCODING ''UTF8'' TEMPLATE template0'
WHERE NOT EXISTS (SELECT FROM pg_database WHERE datname = '$database') \gexec
SQL

# Only the desk's roles connect; the schema belongs to the owner, the others
# may use it. Tables and sequences the owner makes later can be read by the
# clerks at once; the rest of their rights come with the schema's migrations.
"${psql[@]}" -d "$database" <<SQL
REVOKE ALL ON DATABASE $database FROM PUBLIC;
GRANT CONNECT, TEMPORARY ON DATABASE $database TO vermata_clerk, vermata_layout;
ALTER SCHEMA public OWNER TO vermata_owner;
REVOKE ALL ON SCHEMA public FROM PUBLIC;
GRANT USAGE ON SCHEMA public TO vermata_clerk;
ALTER DEFAULT PRIVILEGES FOR ROLE vermata_owner IN SCHEMA public GRANT SELECT ON TABLES TO vermata_clerk;
ALTER DEFAULT PRIVILEGES FOR ROLE vermata_owner IN SCHEMA public GRANT USAGE ON SEQUENCES TO vermata_clerk;
SQL

# The schema, made by the program as the owner. libpq's "options" sets the
# role at connection, so the administrator's own login (peer or .pgpass) is used.
url="postgresql:///$database?options=-c%20role%3Dvermata_owner"
if command -v "$vermata" >/dev/null 2>&1; then
  "$vermata" --orders "$url" --orders-schema
else
  echo "The program is not installed here: on a computer that has it, run once"
  echo "  vermata --orders 'postgresql://vermata_owner@SERVER/$database' --orders-schema"
fi

cat <<TEXT
The order book's database "$database" is ready.
Set the passwords (or give each person a login role: CREATE ROLE anna LOGIN IN ROLE vermata_clerk;):
  psql -d $database -c '\password vermata_clerk'
  psql -d $database -c '\password vermata_layout'
  psql -d $database -c '\password vermata_owner'
Each computer keeps its password in ~/.pgpass (host:port:$database:role:password, mode 0600) and uses
  clerks:             postgresql://vermata_clerk@SERVER/$database
  the layout computer: postgresql://vermata_layout@SERVER/$database
TEXT
