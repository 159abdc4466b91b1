#!/usr/bin/env bash
# Runs a command beside a CUPS daemon of its own with one queue, "PDF", on the
# cups-pdf backend, so that tests print on a real queue. The daemon has its own
# configuration, spool and socket in a temporary folder (the command reaches it
# through CUPS_SERVER), so the system's CUPS and its queues are left alone. It is
# stopped by its own pid when the command ends, however it ends.
#
# The command learns of the queue from TESS_CUPS_QUEUE (its name) and
# TESS_CUPS_OUTPUT (the folder cups-pdf writes into). Without root, cupsd or
# cups-pdf the command runs without them, and the tests that need a queue skip.
#
# Usage: scripts/with-cups.sh COMMAND [ARGUMENT...]
set -uo pipefail

say() { echo "with-cups.sh: $*" >&2; }

if [ "$(id -u)" -ne 0 ] || [ ! -x /usr/sbin/cupsd ] || [ ! -x /usr/lib/cups/backend/cups-pdf ]; then
  say "no CUPS daemon of our own (it needs root and the packages cups and printer-driver-cups-pdf); the CUPS tests skip"
  exec "$@"
fi

dir=$(mktemp -d /tmp/tessaline-cups.XXXXXX)
pid=""
cleanup() {
  if [ -n "$pid" ]; then
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
  fi
  rm -rf "$dir"
  rm -f "${conf:-}"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

chmod 755 "$dir"
mkdir -p "$dir"/spool "$dir"/cache "$dir"/state "$dir"/log "$dir"/tmp
# The filters run as the user lp and need somewhere to write.
chmod 1777 "$dir"/tmp
cat >"$dir/cups-files.conf" <<CONF
SystemGroup root
ServerRoot $dir
RequestRoot $dir/spool
CacheDir $dir/cache
StateDir $dir/state
TempDir $dir/tmp
AccessLog $dir/log/access_log
ErrorLog $dir/log/error_log
PageLog $dir/log/page_log
CONF
cat >"$dir/cupsd.conf" <<CONF
Listen $dir/cups.sock
LogLevel warn
Browsing No
WebInterface No
<Location />
  Order allow,deny
  Allow localhost
</Location>
<Policy default>
  JobPrivateAccess default
  JobPrivateValues default
  SubscriptionPrivateAccess default
  SubscriptionPrivateValues default
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
CONF

/usr/sbin/cupsd -f -c "$dir/cupsd.conf" -s "$dir/cups-files.conf" &
pid=$!
export CUPS_SERVER="$dir/cups.sock"
for _ in $(seq 50); do
  lpstat -r >/dev/null 2>&1 && break
  sleep 0.1
done

# cups-pdf reads /etc/cups/cups-pdf-NAME.conf for a device cups-pdf:/NAME: one of
# this run's own sends the queue's output into a folder of this run, so that runs
# side by side never see each other's files. It is removed with the daemon.
name=tessaline-${dir##*.}
conf=/etc/cups/cups-pdf-$name.conf
mkdir -p "$dir/out"
{ grep -v '^[[:space:]]*Out[[:space:]]' /etc/cups/cups-pdf.conf 2>/dev/null; echo "Out $dir/out"; } >"$conf"
if lpstat -r >/dev/null 2>&1 &&
  lpadmin -p PDF -v "cups-pdf:/$name" -E -m lsb/usr/cups-pdf/CUPS-PDF_opt.ppd 2>/dev/null; then
  export TESS_CUPS_QUEUE=PDF
  export TESS_CUPS_OUTPUT=$dir/out
  say "queue PDF on cupsd $pid, output in $TESS_CUPS_OUTPUT"
else
  say "cupsd did not start or took no queue (see $dir/log/error_log); the CUPS tests skip"
  cat "$dir/log/error_log" >&2 2>/dev/null
fi

"$@"
