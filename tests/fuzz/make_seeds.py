#!/usr/bin/env python3
"""Writes the seed inputs of every fuzz target into corpus/<target>/, in each
target's input layout (see properties/*.cpp). The fuzzers start from them and the
unit tests replay them. Run from anywhere: python3 tests/fuzz/make_seeds.py"""
import os
import struct

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus")


def u8(v): return struct.pack("<B", v)
def u16(v): return struct.pack("<H", v)
def u32(v): return struct.pack("<I", v & 0xFFFFFFFF)
def text8(s): return u8(len(s)) + s
def text16(s): return u16(len(s)) + s


def write(target, name, data):
    folder = os.path.join(ROOT, target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


HEADER = b"# TESAVO Kestrovan Vault (Windows DPAPI encrypted per-user)\r\n"
write("vault_reader", "two-servers", HEADER +
      b"S|play.example.ro:7777|Example RP|203.0.113.9:7777\r\nA|Andrei_Pop|1|0|01020A0B\r\nA|Second|0|1|\r\n"
      b"S|1.2.3.4:7777|1.2.3.4:7777|\r\nA|Nick|1|0|FFEE\r\n")
write("vault_reader", "malformed-lines", b"S|\nA|x|1\nS|k|l|a,,b|extra\r\nA||1|0|AA\nA|n|1|0|A|B\n")

for name, text in {
    "white-login": b"{FFFFFF}Login",
    "codes-in-a-row": b"{ff0000}{00FF00}Server {AbCdEf}RP",
    "near-codes": b"{12345}{1234567}{GGGGGG}{123456{abcdef}}",
    "nested": b"{{123456}123456}",
    "high-bytes": b"\xe2\x80\x9c{A9A9A9}\xc8\x9bara\xff{",
}.items():
    write("colour_codes", name, text)


def dialog(style_byte, caption, body, button, nick, pick=0):
    return u8(style_byte) + text8(caption) + text16(body) + text8(button) + text8(nick) + u8(pick)


write("login_classifier", "password-login", dialog(1, b"{FFFFFF}LOGIN", b"Enter your password:", b"Login", b"Nick"))
write("login_classifier", "input-welcome-back", dialog(0, b"Login", b"Welcome back!", b"OK", b""))
write("login_classifier", "registered", dialog(1, b"Account", b"This account is registered. Password:", b"", b""))
write("login_classifier", "romanian", dialog(1, b"Autentificare", b"{00FF00}Introdu parola contului", b"Logare", b"Andrei"))
write("login_classifier", "nickname-greeting", dialog(1, b"Server", b"Salut Andrei_Pop!", b"", b"andrei_pop"))
write("login_classifier", "list-style", dialog(2 | (10 << 2), b"Login", b"password", b"Login", b""))
write("login_classifier", "russian-1251", dialog(1, "Авторизация".encode("cp1251"),
      "Аккаунт зарегистрирован. Введите пароль:".encode("cp1251"), "Войти".encode("cp1251"), b"Nick"))
write("login_classifier", "portuguese-utf8", dialog(1, b"Conta", "Sua conta não está registrada. Crie uma senha".encode(),
      b"Registrar", b""))
write("login_classifier", "polish-1250", dialog(0, "Logowanie".encode("cp1250"), "Podaj hasło:".encode("cp1250"),
      b"Zaloguj", b""))
write("login_classifier", "indonesian-not-registered", dialog(1, b"Akun", b"Akun kamu belum terdaftar, masukkan password",
      b"Daftar", b""))
write("login_classifier", "big-style", dialog(3, b"Login", b"password", b"", b"") [:1] + u32(0x80000001) +
      dialog(3, b"Login", b"password", b"", b"")[1:])

# [LearnedLogins]: a byte (style, which server), id, hash, then the section's lines
# separated by NUL as the profile routine hands them over.
write("learned_logins", "one-line", u8(1) + u16(27) + u32(0x11223344) + u32(0x55667788) +
      b"127.0.0.1:7777=3/27/6C62272E07BB0142")
write("learned_logins", "kept-items", u8(0) + u16(4) + u32(1) + u32(2) +
      b"127.0.0.1:7777=3/27/6C62272E07BB0142,junk\0odd line\0127.0.0.1:7777=1/1/0000000000000001\0"
      b"10.0.0.9:7777= 1/4/0000000000000ABC , 9/9/nonsense ")
write("learned_logins", "full", u8(3) + u16(99) + u32(7) + u32(7) + b"a:1=" +
      b",".join(b"1/%d/000000000000000%d" % (i, i) for i in range(8)))

for i, line in enumerate([b"/kestrovan on", b"/KESTROVAN   OFF", b"/   kestrovan    save", b"/kestrovan",
                          b"/kestrovanx list", b"/mods", b"/Tesavo x", b"/" + b"k" * 70 + b" on",
                          b"kestrovan on", b"/kestrovan\ton", b"/kestrovan on \r\n", b"/kestrovan  FORGET"]):
    write("chat_command", "line-%02d" % i, u8(i & 1) + line)


def launch(flags, line, host=b"", name=b"", port=7777):
    data = u8(flags) + text16(line) + text16(host) + text16(name)
    return data + (u32(port) if flags & 2 else u16(port))


LAUNCHER = b'"C:\\Games\\GTA San Andreas\\gta_sa.exe" -c -h play.example.ro -p 7777 -n Andrei_Pop -z "server pass"'
write("launch_arguments", "launcher", launch(1, LAUNCHER, b"203.0.113.9", b"{FF0000}Example {FFFFFF}RP", 7777))
write("launch_arguments", "dotted-host", launch(1, b"gta_sa.exe -h 1.2.3.4 -p 7778abc -n Nick", b"1.2.3.4", b"", 7778))
write("launch_arguments", "not-connected", launch(0, b'gta_sa.exe -n "Nick Name" -h PLAY.Example.RO'))
write("launch_arguments", "odd-options", launch(3, b'gta_sa.exe -n -h x -p 0 -p 65536 -h "unclosed', b"\x7f", b"\x01", 0x10000))
write("launch_arguments", "empty", launch(0, b""))

write("settings_profile", "defaults", u32(1) + u32(1) + u32(300) + u32(1) + u32(1) + u32(300) + u8(0))
write("settings_profile", "out-of-range", u32(2) + u32(0) + u32(0xFFFFFFF9) + u32(0x80000000) + u32(5000) +
      u32(50) + u8(14) + b"".join(u16(ord(c)) for c in "my-own-entropy"))
write("settings_profile", "entropy-with-space", u32(0) * 6 + u8(9) + b"".join(u16(ord(c)) for c in "two words"))
write("settings_profile", "entropy-longest", u32(1) * 6 + u8(126) + u16(ord("x")) * 126)
write("settings_profile", "entropy-cut", u32(1) * 6 + u8(127) + u16(ord("x")) * 127)
write("settings_profile", "entropy-wide", u32(1) * 6 + u8(3) + u16(0x0103) + u16(ord("a")) + u16(0xFF21))

for name, code in {
    "prologue": b"\x55\x8b\xec\x83\xec\x10\x53\x56\x57",
    "seh": b"\x6a\xff\x68\x78\x56\x34\x12\x64\xa1\x00\x00\x00\x00",
    "branches": b"\xe8\x00\x10\x00\x00\xe9\x00\x10\x00\x00\xeb\x10\x74\x05\x0f\x85\x00\x01\x00\x00",
    "sse": b"\xf3\x0f\x10\x44\x24\x04\x66\x0f\x38\x00\xc1\x66\x0f\x3a\x16\xc0\x01",
    "x87": b"\xd9\x45\x08\xd9\xee\xdd\x5c\x24\x08\xdf\xe0",
    "prefixes": b"\xf0\x0f\xc1\x01\x66\x67\x8b\x46\x10\x3e\x75\x10\xf3\xa5",
}.items():
    write("x86_decoder", name, code)


def plan(code, source=0x00401000, near=True, trampoline=0x1000):
    return (u8(0) + u32(source) + u16(trampoline)) if near else (u8(1) + u32(source) + u32(trampoline)), code


for name, (head, code) in {
    "prologue": plan(b"\x55\x8b\xec\x83\xec\x10\x90\x90"),
    "hot-patch": plan(b"\x8b\xff\x55\x8b\xec\x90"),
    "call-first": plan(b"\xe8\x00\x10\x00\x00\x55"),
    "short-jcc": plan(b"\x74\x10\x55\x8b\xec\x90"),
    "ret-padding": plan(b"\xc3\xcc\xcc\xcc\xcc"),
    "jmp-wraps": plan(b"\xe9\x00\x02\x00\x00", 0xFFFFFF00, False, 0x7FFF0000),
    "into-stolen": plan(b"\x74\x01\x55\x8b\xec\x90"),
    "loop": plan(b"\xe2\x10\x55\x8b\xec"),
    "jump-back-wraps": plan(b"\x7f\xe9\x7f\xe9\x00\x02", 0xFFFFFFFF, False, 0xFFFFFFFF),
}.items():
    write("trampoline", name, head + code)

# Welcome line: the labels, split at NUL bytes.
for name, labels in {
    "members": [b"kestrovan", b"comenzi", b"remendo", b"pauvrel"],
    "only-this-module": [b"kestrovan"],
    "fills-exactly": [b"a" * 68],
    "first-too-long": [b"a" * 69, b"b"],
    "room-for-etc": [b"a" * 63, b"bb", b"c"],
    "many": [b"x" * 10] * 12,
    "empty-labels": [b"", b"", b"kestrovan", b""],
    "commas-and-codes": [b"{FF0000}Red, Mod", b" etc.", b"\xc8\x9ba\xff", b"x"],
}.items():
    write("welcome_line", name, b"\0".join(labels))
write("welcome_line", "none", b"")

# Input routing: flags (1 a session, 2 sealing fails, 4 the vault write fails,
# 8 a suite ESC module loaded), the list scroll (u16, quarter pixels), then steps.
MESSAGES = [0x0100, 0x0101, 0x0102, 0x0104, 0x0105, 0x0200, 0x0201, 0x0202, 0x0203, 0x0204, 0x0205,
            0x0207, 0x020A, 0x0103, 0x0106, 0x0109, 0x0206, 0x0208, 0x020B, 0x020E, 0x0006, 0x0010,
            0x0286, 0x00FF]
KEYS = [0x08, 0x09, 0x0D, 0x11, 0x1B, 0x2C, 0x56, 0x77, ord("A"), ord("v"), 0x12, 0x01, 0x2E, 0x25, 0x76,
        0x78]
WM_KEYDOWN, WM_KEYUP, WM_CHAR, WM_SYSKEYDOWN, WM_SYSKEYUP = 0x0100, 0x0101, 0x0102, 0x0104, 0x0105
WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_RBUTTONUP, WM_MOUSEWHEEL = 0x0200, 0x0201, 0x0202, 0x0205, 0x020A
VK_BACK, VK_RETURN, VK_ESCAPE, VK_SNAPSHOT, VK_V, VK_F8 = 0x08, 0x0D, 0x1B, 0x2C, 0x56, 0x77


def msg(message, w=None, key=None, wheel=None, raw=None, lparam=None):
    step = 0 | (8 if lparam is not None else 0)
    out = u8(step) + (u8(MESSAGES.index(message)) if message in MESSAGES else u8(len(MESSAGES)) + u32(message))
    if key is not None:
        out += u8(KEYS.index(key))
    elif w is not None:
        out += u8(0x40) + u8(w)
    elif wheel is not None:
        out += u8(0x80) + u16(wheel & 0xFFFF)
    else:
        out += u8(0xC0) + u32(raw or 0)
    return out + (u32(lparam) if lparam is not None else b"")


def typed(text): return b"".join(msg(WM_CHAR, w=c) for c in text)
def route_open(): return u8(4) + u8(0)
def route_open_tab(tab): return u8(4) + u8(1) + u8(tab)
def route_toggle(): return u8(4) + u8(2)
def route_close(toggle=False): return u8(5 | (8 if toggle else 0))
def focus(on=True, show=False, slider=False): return u8(6) + u8((1 if on else 0) | (2 if show else 0) | (4 if slider else 0))


def held(ctrl=False, esc=False, button=False, clipboard=None, busy=False):
    bits = (1 if ctrl else 0) | (2 if esc else 0) | (4 if button else 0)
    if clipboard is None:
        return u8(7) + u8(bits)
    return u8(7) + u8(bits | 8 | (16 if busy else 0)) + u16(len(clipboard)) + clipboard


def route(flags, scroll, *steps): return u8(flags) + u16(scroll) + b"".join(steps)


write("input_routing", "type-and-save", route(1, 0, route_open(), focus(), typed(b"hunter2!x"),
                                              msg(WM_KEYDOWN, key=VK_BACK), msg(WM_KEYDOWN, key=VK_RETURN)))
write("input_routing", "closed-passes", route(0, 40, focus(show=True), typed(b"lost"), msg(WM_KEYDOWN, key=VK_RETURN),
                                              msg(WM_MOUSEWHEEL, wheel=-120), msg(WM_LBUTTONDOWN, raw=1, lparam=0x00640032),
                                              msg(WM_KEYUP, key=VK_ESCAPE)))
write("input_routing", "paste", route(1, 0, held(ctrl=True, clipboard=b"a\tb\r\nc d\x7f\x80~"), route_open(), focus(),
                                      msg(WM_KEYDOWN, key=VK_V), held(clipboard=b"zz"), msg(WM_KEYDOWN, key=VK_V),
                                      held(ctrl=True, clipboard=b"busy", busy=True), msg(WM_KEYDOWN, key=VK_V)))
write("input_routing", "fill-past-capacity", route(1, 0, route_open_tab(1), focus(), typed(b"x" * 126),
                                                   held(ctrl=True, clipboard=b"0123456789"), msg(WM_KEYDOWN, key=VK_V),
                                                   typed(b"yz"), msg(WM_KEYDOWN, key=VK_RETURN)))
write("input_routing", "game-keys", route(0, 100, route_toggle(), focus(), msg(WM_KEYDOWN, key=VK_F8),
                                          msg(WM_KEYDOWN, key=VK_SNAPSHOT), msg(WM_SYSKEYDOWN, key=VK_SNAPSHOT),
                                          msg(WM_SYSKEYDOWN, key=VK_RETURN), msg(WM_KEYUP, key=ord("A")),
                                          msg(WM_SYSKEYUP, key=VK_ESCAPE), msg(WM_LBUTTONUP, raw=0),
                                          msg(WM_RBUTTONUP, raw=0), msg(WM_MOUSEMOVE, raw=0, lparam=0x7FFF8000),
                                          msg(WM_MOUSEWHEEL, wheel=120), msg(WM_MOUSEWHEEL, wheel=-240),
                                          msg(0x0010, raw=0), msg(0x12345678, raw=0xFFFFFFFF)))
write("input_routing", "esc-leaves-focus", route(9, 0, held(esc=True, button=True), route_open(), focus(),
                                                 typed(b"abc"), msg(WM_KEYDOWN, key=VK_ESCAPE), typed(b"d"),
                                                 route_close()))
write("input_routing", "save-fails", route(3, 0, route_open(), focus(show=True, slider=True), typed(b"pw"),
                                           msg(WM_KEYDOWN, key=VK_RETURN), focus(), typed(b"again"),
                                           route_close(toggle=True)))
write("input_routing", "no-session-keeps-text", route(4, 0, route_open(), focus(), typed(b"kept"),
                                                      msg(WM_KEYDOWN, key=VK_RETURN), msg(WM_CHAR, raw=0x141),
                                                      msg(WM_SYSKEYDOWN, key=VK_BACK), route_open(), typed(b"no"),
                                                      route_close(), route_close()))
