#!/usr/bin/env python3
"""TLS front door for the loopback HTTP server of the tests.

Started by a test (under Wine, as a host process): makes a throw-away
certificate for 127.0.0.1 with the openssl tool in <folder> (or takes the one
it made there before), listens with TLS on
127.0.0.1:<listen> and relays every connection, decrypted, to the plain
server on 127.0.0.1:<target>. It reports to the test on the control port:
"CERT <base64 DER>" and then "READY" (or "ERROR <text>"), and ends when the
test closes the control connection.
"""
import base64
import os
import socket
import ssl
import subprocess
import sys
import threading


def relay(src, dst):
    try:
        while True:
            data = src.recv(65536)
            if not data:
                break
            dst.sendall(data)
    except OSError:
        pass
    for s in (dst, src):
        try:
            s.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass


def serve(listener, context, target):
    while True:
        try:
            raw, _ = listener.accept()
        except OSError:
            return
        try:
            tls = context.wrap_socket(raw, server_side=True)
            plain = socket.create_connection(("127.0.0.1", target))
        except (OSError, ssl.SSLError):
            raw.close()
            continue
        threading.Thread(target=relay, args=(tls, plain), daemon=True).start()
        threading.Thread(target=relay, args=(plain, tls), daemon=True).start()


def main():
    listen, target, control_port = (int(a) for a in sys.argv[1:4])
    folder = sys.argv[4]
    control = socket.create_connection(("127.0.0.1", control_port))
    try:
        key, cert = os.path.join(folder, "key.pem"), os.path.join(folder, "cert.pem")
        if not os.path.exists(cert):
            subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1",
                        "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=DNS:127.0.0.1,IP:127.0.0.1",
                        "-addext", "keyUsage=critical,digitalSignature,keyEncipherment,keyCertSign",
                        "-addext", "extendedKeyUsage=serverAuth",
                        "-keyout", key, "-out", cert], check=True, capture_output=True)
        with open(cert) as f:
            der = ssl.PEM_cert_to_DER_cert(f.read())
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(cert, key)
        listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        listener.bind(("127.0.0.1", listen))
        listener.listen(8)
    except Exception as e:  # reported to the test, which fails with it
        control.sendall(("ERROR %s\n" % e).encode())
        return
    control.sendall(b"CERT " + base64.b64encode(der) + b"\nREADY\n")
    threading.Thread(target=serve, args=(listener, context, target), daemon=True).start()
    try:
        while control.recv(16):
            pass
    except OSError:
        pass
    listener.close()


if __name__ == "__main__":
    main()
