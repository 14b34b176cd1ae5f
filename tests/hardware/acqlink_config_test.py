#!/usr/bin/env python3
"""acqlink-config against hostile devices files and arguments: values it
cannot read are kept as they were, one rule for names, one-line errors,
read-only files, permissions kept, no temporary file left on a full disk."""
import os
import resource
import signal
import stat
import subprocess
import sys
import xml.etree.ElementTree as ET

TOOL = sys.argv[1]
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from checks import check, finish, scratch_folder  # noqa: E402


def run(*args, stdin=None, preexec=None):
    return subprocess.run([TOOL, *args], input=stdin, capture_output=True, text=True,
                          preexec_fn=preexec, timeout=60)


def one_line_error(r, code, text, what):
    check(r.returncode == code, f"{what}: exit {r.returncode}, wanted {code}")
    check(r.stderr.count("\n") == 1 and r.stderr.startswith("acqlink-config: "),
          f"{what}: {r.stderr!r}")
    check(text in r.stderr, f"{what}: {r.stderr!r} lacks {text!r}")


scratch_folder()

GOOD = '<device name="Good" kind="1038"><module kind="1" channels="0"/>' \
       '<module kind="65575" channels="8"/></device>'
UNREADABLE = {
    "Letters": '<device name="Letters" kind="abc" />',
    "Huge": '<device name="Huge" kind="99999999999999999999" />',
    "Module": '<device name="Module" kind="1038"><module kind="1" channels="x" /></device>',
    "Volts": '<device name="Volts" kind="2001" pcm="hw:1" volts="1,-2" />',
}


def write_devices(path, *devices):
    with open(path, "w") as f:
        f.write("<acqlink-devices>" + "".join(devices) + "</acqlink-devices>")


def devices_of(path):
    return {d.get("name"): d for d in ET.parse(path).getroot()}


# Unreadable values survive add, rename and remove of other devices, and a
# rename of the device itself; such devices are listed as unreadable.
write_devices("devices.xml", GOOD, *UNREADABLE.values())
before = devices_of("devices.xml")
r = run("--file", "devices.xml", "list")
check(r.returncode == 0, f"list: {r.stderr!r}")
check(r.stdout.count("unreadable") == 4, f"list: {r.stdout!r}")
for args in (["add", "New", "90n"], ["rename", "Good", "Better"], ["rename", "Letters", "Abc"],
             ["remove", "New"]):
    r = run("--file", "devices.xml", *args)
    check(r.returncode == 0, f"{args}: {r.stderr!r}")
after = devices_of("devices.xml")
check(after["Abc"].get("kind") == "abc", f"Letters kind: {ET.tostring(after['Abc'])}")
check(after["Huge"].get("kind") == "99999999999999999999", "Huge kind")
check(after["Module"][0].get("channels") == "x", "Module channels")
check(after["Better"].get("kind") == before["Good"].get("kind"), "Good kind")
check(after["Volts"].get("volts") == "1,-2", "Volts volts")
check(sorted(after) == ["Abc", "Better", "Huge", "Module", "Volts"], f"devices: {sorted(after)}")

# Errors: one line with the tool's name and what was wrong; 1 for a bad
# file or value, 2 for a usage error.
os.mkdir("folder")
write_devices("breaks.xml", GOOD, '<device name="a&#10;b" kind="1038" />')
with open("broken.xml", "w") as f:
    f.write("<acqlink-devices><device")
errors = [
    (["--file", "folder", "list"], 1, "folder: a folder, not a file"),
    (["--file", "broken.xml", "list"], 1, "broken.xml: "),
    (["--file", "breaks.xml", "list"], 1,
     "breaks.xml: device 2: a device name is 1 to 64 characters without tabs or line breaks"),
    (["--file", "devices.xml", "add", "a\nb", "90n"], 1,
     "a device name is 1 to 64 characters without tabs or line breaks"),
    (["--file", "devices.xml", "bogus"], 2, "bogus"),
    (["--file", "devices.xml", "add"], 2, "NAME"),
    (["--file", "devices.xml", "add", "X", "90n", "--expansions", "many"], 2, "many"),
    # Audio interfaces and recordings.
    (["--file", "devices.xml", "add", "X", "audio"], 1, "an audio device needs --pcm"),
    (["--file", "devices.xml", "add", "X", "audio", "--pcm", "hw:1", "--volts", "1,0"], 1,
     "--volts takes 1 to 8 numbers above 0"),
    (["--file", "devices.xml", "add", "X", "audio", "--pcm", "hw:1", "--volts", "1,nan"], 1,
     "--volts takes 1 to 8 numbers above 0"),
    (["--file", "devices.xml", "add", "X", "audio", "--pcm", "hw:1", "--inputs", "9"], 1,
     "--inputs must be 1 to 8"),
    (["--file", "devices.xml", "add", "X", "recording"], 1, "a recording device needs --file"),
    (["--file", "devices.xml", "add", "X", "recording", "--file", "broken.xml"], 1,
     "broken.xml: "),
    (["--file", "devices.xml", "add", "X", "90n", "--pcm", "hw:1"], 1,
     "are for audio and recording devices"),
]
for args, code, text in errors:
    one_line_error(run(*args), code, text, " ".join(args))


def as_nobody():
    os.setgid(65534)
    os.setuid(65534)


shutil_copy = open("devices.xml").read()
with open("secret.xml", "w") as f:
    f.write(shutil_copy)
os.chmod("secret.xml", 0)
one_line_error(run("--file", "secret.xml", "list", preexec=as_nobody if os.geteuid() == 0 else None),
               1, "secret.xml: Permission denied", "unreadable file")

# Interactive mode: help is help, not an error.
r = run("--file", "devices.xml", stdin="--help\nadd\nquit\n")
check(r.returncode == 0, f"interactive: exit {r.returncode}")
check("Usage" in r.stdout or "USAGE" in r.stdout.upper(), f"interactive help: {r.stdout!r}")
check("caught" not in r.stderr, f"interactive help: {r.stderr!r}")
check(r.stderr.count("\n") == 1 and "acqlink-config: " in r.stderr, f"interactive: {r.stderr!r}")

# A read-only file is refused with the reason and left as it was; a file
# the user may write keeps its permissions.
content = open("devices.xml").read()
os.chmod("devices.xml", 0o444)
r = run("--file", "devices.xml", "add", "X", "90n")
one_line_error(r, 1, "Unable to save devices.xml: ", "read-only file")
check(open("devices.xml").read() == content, "read-only file changed")
check(stat.S_IMODE(os.stat("devices.xml").st_mode) == 0o444, "read-only mode changed")
os.chmod("devices.xml", 0o600)
r = run("--file", "devices.xml", "add", "X", "90n")
check(r.returncode == 0, f"add to a 0600 file: {r.stderr!r}")
check(stat.S_IMODE(os.stat("devices.xml").st_mode) == 0o600, "0600 became "
      + oct(stat.S_IMODE(os.stat("devices.xml").st_mode)))


# A full disk (here: a file size limit) fails the save and removes the
# temporary file; the old file stays whole.
def small_files():
    signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
    resource.setrlimit(resource.RLIMIT_FSIZE, (len(content) // 2, len(content) // 2))


content = open("devices.xml").read()
r = run("--file", "devices.xml", "add", "Y", "90n", preexec=small_files)
one_line_error(r, 1, "Unable to save devices.xml: File too large", "full disk")
left = [n for n in os.listdir(".") if n.startswith("devices.xml.")]
check(not left, f"temporary files left behind: {left}")
check(open("devices.xml").read() == content, "devices file changed on a failed save")

# Two adds at once: each waits for the other's lock, so neither device is
# lost.
PAIRS = 40
lost = 0
for i in range(PAIRS):
    write_devices("race.xml", GOOD)
    both = [subprocess.Popen([TOOL, "--file", "race.xml", "add", name, "90n"],
                             stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
            for name in ("A", "B")]
    codes = [p.wait(timeout=60) for p in both]
    check(codes == [0, 0], f"pair {i}: exits {codes}: {[p.stderr.read() for p in both]}")
    lost += len({"A", "B"} - set(devices_of("race.xml")))
    check(not os.path.exists("race.xml.lock"), f"pair {i}: lock file left")
print(f"two adds at once: {PAIRS} pairs, {lost} devices lost")
check(lost == 0, f"{lost} devices lost in {PAIRS} pairs")

# Links: a leftover temporary name is never followed, and the devices file
# is not written through a link to another kind of file.
with open("victim", "w") as f:
    f.write("root:x:0:0:root:/root:/bin/bash\n")
write_devices("links.xml", GOOD)
os.symlink("victim", "links.xml.tmp")
r = run("--file", "links.xml", "add", "L", "90n")
check(r.returncode == 0, f"add beside a .tmp link: {r.stderr!r}")
check("L" in devices_of("links.xml"), "add beside a .tmp link: device missing")
check(open("victim").read() == "root:x:0:0:root:/root:/bin/bash\n", "written through a .tmp link")
write_devices("notes", GOOD)  # readable as devices, but not named as such a file
notes = open("notes").read()
os.symlink("notes", "linked.xml")
one_line_error(run("--file", "linked.xml", "add", "M", "90n"), 1,
               "a symbolic link to another kind of file", "devices file linked to a non-XML file")
check(open("notes").read() == notes, "written through a link to another kind of file")

# A devices file that is a pipe or a device is refused at once.
os.mkfifo("pipe.xml")
for path in ("pipe.xml", "/dev/zero"):
    one_line_error(run("--file", path, "list"), 1, "not a regular file", f"devices file {path}")

finish("acqlink-config")
