#!/bin/sh
# Makes the stand-in site's self-signed certificate: EC P-256, CN=localhost, valid ten years,
# naming localhost, 127.0.0.1 and ::1 so the page works whichever address "localhost" becomes.
#
#   make_certificate.sh OUT_DIR   -> OUT_DIR/certificate.pem, OUT_DIR/key.pem (0600),
#                                    OUT_DIR/spki-sha256.txt
#
# spki-sha256.txt is the base64 SHA-256 of the certificate's public key, by which a Chromium
# engine (the Windows build's) is told to accept this one certificate.
#
# An existing pair is kept: stand-in builds of the shell trust one certificate, and a new one
# would make them refuse the site.
set -eu

if [ "$#" -ne 1 ]; then
  echo "usage: $0 OUT_DIR" >&2
  exit 2
fi
out=$1
certificate=$out/certificate.pem
key=$out/key.pem
spki=$out/spki-sha256.txt

write_spki() {
  openssl x509 -in "$certificate" -pubkey -noout | openssl pkey -pubin -outform der |
    openssl dgst -sha256 -binary | openssl base64 -A >"$spki.new"
  mv -f "$spki.new" "$spki"
}

if [ -f "$certificate" ] && [ -f "$key" ]; then
  [ -f "$spki" ] || write_spki
  exit 0
fi

command -v openssl >/dev/null 2>&1 || { echo "$0: openssl is not installed" >&2; exit 2; }
mkdir -p "$out"
# The key must never exist with wider permissions, not even for a moment.
umask 077
work=$(mktemp -d "$out/.certificate.XXXXXX")
trap 'rm -rf "$work"' EXIT

# An own configuration rather than the system's, whose defaults would mark the certificate as
# an authority: this one is a plain server certificate that is also its own issuer.
cat >"$work/openssl.cnf" <<'EOF'
[req]
distinguished_name = name
prompt = no
x509_extensions = server

[name]
CN = localhost

[server]
basicConstraints = critical, CA:FALSE
keyUsage = critical, digitalSignature
extendedKeyUsage = serverAuth
subjectAltName = DNS:localhost, IP:127.0.0.1, IP:::1
subjectKeyIdentifier = hash
EOF

openssl req -x509 -config "$work/openssl.cnf" -newkey ec -pkeyopt ec_paramgen_curve:P-256 \
  -nodes -sha256 -days 3650 -keyout "$work/key.pem" -out "$work/certificate.pem" 2>"$work/log" || {
  cat "$work/log" >&2
  exit 1
}
chmod 600 "$work/key.pem"
chmod 644 "$work/certificate.pem"
# The key goes in first: a half-made pair is then missing its certificate, which the check
# above treats as no pair at all.
mv -f "$work/key.pem" "$key"
mv -f "$work/certificate.pem" "$certificate"
write_spki
