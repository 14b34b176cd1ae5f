"""What the Python tests share: check() records a failure and goes on,
scratch_folder() makes a temporary working folder (removed at exit) with
the per-user data folder inside it, finish() reports and exits."""
import atexit
import os
import shutil
import sys
import tempfile

failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL:", what, file=sys.stderr)


def scratch_folder():
    """Makes the working folder, enters it and points XDG_DATA_HOME inside."""
    work = tempfile.mkdtemp()
    atexit.register(shutil.rmtree, work, ignore_errors=True)
    os.chmod(work, 0o755)
    os.chdir(work)
    os.environ["XDG_DATA_HOME"] = os.path.join(work, "data")
    return work


def finish(name):
    print(f"{name}: {len(failures)} failed")
    sys.exit(1 if failures else 0)
