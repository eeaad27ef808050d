#!/usr/bin/env python3
"""An independent reader and writer of the ".svb" backup file, from its layout
alone and the standard library: the C++ code and this script must read each
other's files.

    svb_reference.py encrypt PLAIN OUT   (password on standard input)
    svb_reference.py decrypt SVB OUT     (exit 2 when the tag differs)
"""
import hashlib
import hmac
import os
import struct
import sys

MAGIC = b"SVB1"


def keys(password, salt):
    derived = hashlib.pbkdf2_hmac("sha256", password.encode("utf-8"), salt, 300000, 64)
    return derived[:32], derived[32:]


def keystream(key, nonce, length):
    blocks = []
    for i in range((length + 31) // 32):
        blocks.append(hmac.new(key, nonce + struct.pack(">Q", i), hashlib.sha256).digest())
    return b"".join(blocks)[:length]


def xor(data, stream):
    return (int.from_bytes(data, "big") ^ int.from_bytes(stream, "big")).to_bytes(len(data), "big")


def encrypt(plain, password):
    salt, nonce = os.urandom(16), os.urandom(16)
    enc, auth = keys(password, salt)
    header = MAGIC + salt + nonce
    body = xor(plain, keystream(enc, nonce, len(plain)))
    return header + body + hmac.new(auth, header + body, hashlib.sha256).digest()


def decrypt(blob, password):
    header, body, tag = blob[:36], blob[36:-32], blob[-32:]
    if header[:4] != MAGIC:
        raise ValueError("magic")
    enc, auth = keys(password, header[4:20])
    if not hmac.compare_digest(hmac.new(auth, header + body, hashlib.sha256).digest(), tag):
        return None
    return xor(body, keystream(enc, header[20:36], len(body)))


def main():
    mode, source, target = sys.argv[1:4]
    password = sys.stdin.buffer.read().decode("utf-8")
    with open(source, "rb") as f:
        data = f.read()
    out = encrypt(data, password) if mode == "encrypt" else decrypt(data, password)
    if out is None:
        return 2
    with open(target, "wb") as f:
        f.write(out)
    return 0


if __name__ == "__main__":
    sys.exit(main())
