#!/usr/bin/env bash
# Runs the test command as it runs in a container or from cron: an empty environment, no LANG. The
# Windows tests pass only when ./dev picks a UTF-8 locale for Wine itself.
set -euo pipefail
cd "$(dirname "$0")/.."
exec env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin ./dev test
