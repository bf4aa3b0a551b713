#!/usr/bin/env bash
# Walks through the README's sections for administrators on the installed package, as root on a
# test machine or in a chroot (systemd need not run), with the README's own commands:
#   1. the nginx site for update.example.nl in place of Debian's default site, checked with
#      nginx -t and curl -I, and the clients pointed at it (a line in /etc/hosts);
#   2. the publisher's root as /etc/kolva/component-anchors.pem, and the setting that moves it;
#   3. the package tried before the core application: without one the start fails, with the
#      stand-in core and product name an ordinary user's start ends with status 0;
#   4. the log says what failed: a server that answers 404 is named with its status, a proxy
#      where nothing listens by its address;
#   5. kolva --help, kolva-reg --version, kolva-sign --version, the manual page kolva(1), and
#      kolva-reg export read through iconv.
# Everything it made is taken away at the end: the site (Debian's default site comes back), the
# files under /srv/kolva-update, the hosts line, the settings, the stand-ins and the user
# kolvaproef. nginx and curl stay installed.
#
#     sudo scripts/admin-check.sh
set -euo pipefail
cd "$(dirname "$0")/.."

key='HKLM\SOFTWARE\tamsolve\kolva'
user=kolvaproef
site=/etc/nginx/sites-available/kolva-update
hosts_line='127.0.0.1 update.example.nl # kolva admin-check'
fail() {
    echo "admin-check: $*" >&2
    exit 1
}
[ "$(id -u)" -eq 0 ] || fail "run as root"
[ -x /opt/kolva/EXE/Kolva.exe ] || fail "the package kolva is not installed"
# The README's commands are written for an administrator with sudo.
command -v sudo >/dev/null || sudo() { "$@"; }
unset KOLVA_REGISTRY_DIR DISPLAY WAYLAND_DISPLAY
work=$(mktemp -d /tmp/kolva-admin-check.XXXXXX)
had_default_site=unknown

cleanup() {
    set +e
    rm -f /etc/nginx/sites-enabled/kolva-update "$site"
    if [ "$had_default_site" = yes ] && [ ! -e /etc/nginx/sites-enabled/default ]; then
        ln -s /etc/nginx/sites-available/default /etc/nginx/sites-enabled/default
    fi
    command -v nginx >/dev/null && nginx -t >/dev/null 2>&1 && reload_nginx >/dev/null 2>&1
    rm -rf /srv/kolva-update "$work"
    sed -i '/# kolva admin-check$/d' /etc/hosts
    for value in UpdateServer ComponentTrustAnchors Proxy; do
        kolva-reg delete "$key" /v "$value" /f >/dev/null 2>&1
    done
    rm -f /etc/kolva/component-anchors.pem /opt/kolva/EXE/KolvaCore.exe \
        /opt/kolva/data/layout/Special/logo.txt
    id "$user" >/dev/null 2>&1 && userdel -r "$user" 2>/dev/null
}
trap cleanup EXIT

reload_nginx() {
    if [ -d /run/systemd/system ]; then
        sudo systemctl reload nginx
    elif service nginx status >/dev/null 2>&1; then
        sudo service nginx reload
    else
        sudo service nginx start
    fi
}

# Runs the loader as the ordinary user; its log is in that user's state folder.
run_as_user() {
    su - "$user" -c 'kolva; echo "status $?"' 2>&1
}
user_log() {
    iconv -f CP1252 -t UTF-8 "/home/$user/.local/state/kolva/Kolva.log" | tr -d '\r'
}

echo "1. the update server"
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq nginx curl >/dev/null
had_default_site=$([ -e /etc/nginx/sites-enabled/default ] && echo yes || echo no)
cat >"$site" <<'EOF'
server {
    listen 80 default_server;
    server_name update.example.nl;
    root /srv/kolva-update;          # holds software/versie.txt and software/vantu/...
    location /software/ {
        types { application/octet-stream exe; text/plain txt; }
        gzip off;
        etag on;
    }
}
EOF
sudo ln -s /etc/nginx/sites-available/kolva-update /etc/nginx/sites-enabled/kolva-update
sudo rm /etc/nginx/sites-enabled/default
sudo mkdir -p /srv/kolva-update/software/vantu
echo 1 | sudo tee /srv/kolva-update/software/versie.txt /srv/kolva-update/software/vantu/versie.txt >/dev/null
sudo nginx -t 2>&1 | grep -q 'test is successful' || fail "nginx -t does not pass"
reload_nginx
curl -sI http://127.0.0.1/software/versie.txt | head -1 | grep -q ' 200' ||
    fail "nginx does not serve versie.txt"
echo "$hosts_line" >>/etc/hosts
sudo kolva-reg add 'HKLM\SOFTWARE\tamsolve\kolva' /v UpdateServer /t REG_SZ /d http://update.example.nl /f >/dev/null
curl -sI http://update.example.nl/software/versie.txt | head -1 | grep -q ' 200' ||
    fail "update.example.nl does not answer"

echo "2. the trust anchors"
(
    cd "$work"
    openssl req -x509 -newkey rsa:3072 -nodes -keyout root.key -out root.pem -days 3650 \
        -subj "/CN=Kolva Root" -addext "basicConstraints=critical,CA:TRUE" \
        -addext "keyUsage=critical,keyCertSign,cRLSign" 2>/dev/null
    sudo install -m 0644 root.pem /etc/kolva/component-anchors.pem
)
openssl x509 -in /etc/kolva/component-anchors.pem -noout -subject | grep -q 'Kolva Root' ||
    fail "the anchors file is not the root"
sudo kolva-reg add 'HKLM\SOFTWARE\tamsolve\kolva' /v ComponentTrustAnchors /t REG_SZ /d /etc/kolva/anchors-2027.pem /f >/dev/null
kolva-reg query "$key" /v ComponentTrustAnchors | grep -q anchors-2027.pem ||
    fail "ComponentTrustAnchors was not set"
kolva-reg delete "$key" /v ComponentTrustAnchors /f >/dev/null

echo "3. the package before the core application"
useradd -m -s /bin/sh "$user"
out=$(run_as_user)
grep -q 'Kan KolvaCore.exe niet vinden!' <<<"$out" && grep -q 'status 1' <<<"$out" ||
    fail "without a core the start does not fail as the README says: $out"
printf '#!/bin/sh\necho "KolvaCore.exe gestart met: $*"\n' | sudo tee /opt/kolva/EXE/KolvaCore.exe >/dev/null
sudo chmod 0755 /opt/kolva/EXE/KolvaCore.exe
echo 'Kolva Proef' | sudo tee /opt/kolva/data/layout/Special/logo.txt >/dev/null
out=$(run_as_user)
grep -q 'status 0' <<<"$out" || fail "with the stand-in core the start ends otherwise: $out"
user_log | grep -q "Start van Kolva.exe v.* door gebruiker $user, proces [0-9]*, zonder beeldscherm" ||
    fail "the user's log has no start entry"
user_log | grep -q 'Resultcode 42 from "KolvaCore.exe"' || fail "the user's log has no core start"

echo "4. what the log says of a failure"
kolva-reg add "$key" /v UpdateServer /d http://127.0.0.1/nergens /f >/dev/null
run_as_user >/dev/null
user_log | grep -q 'Verbindingstest mislukt: http://127.0.0.1/nergens/software/versie.txt: de server antwoordde met status 404' ||
    fail "a 404 is not named in the log"
kolva-reg add "$key" /v UpdateServer /d http://update.example.nl /f >/dev/null
kolva-reg add "$key" /v Proxy /d http://127.0.0.1:9 /f >/dev/null
run_as_user >/dev/null
user_log | grep 'Verbindingstest mislukt: http://update.example.nl/' |
    grep -q 'proxy http://127.0.0.1:9 (instelling Proxy)' || fail "the proxy is not named in the log"
kolva-reg delete "$key" /v Proxy /f >/dev/null

echo "5. the commands"
kolva --help | grep -q -- '--component-update' || fail "kolva --help"
kolva-reg --version | grep -q '^kolva-reg ' || fail "kolva-reg --version"
kolva-sign --version | grep -q '^kolva-sign ' || fail "kolva-sign --version"
[ -f /usr/share/man/man1/kolva.1.gz ] || fail "man kolva has no page"
if command -v man >/dev/null; then man -w kolva >/dev/null || fail "man kolva"; fi
kolva-reg export "$key" "$work/kolva.reg" /y >/dev/null
iconv -f UTF-16 -t UTF-8 "$work/kolva.reg" | grep -q '^"UpdateServer"="http://update.example.nl"' ||
    fail "kolva-reg export does not read through iconv"

echo "admin-check: the README's administrator sections work as written"
