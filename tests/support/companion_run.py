"""One run of the companion for the tests that drive it.

Every failure of the companion says why on standard error. A run that fails
without a word did not get as far as our code's own exits (under a loaded
Wine, a program start has been seen to end so, rarely and never twice in a
row): it is reported on the test's output with its exit code and run once
more, so that what the test checks is the companion's behaviour."""
import subprocess


def run_companion(command, stdin=b"", timeout=240, env=None):
    result = subprocess.run(command, input=stdin, capture_output=True, timeout=timeout, env=env)
    if result.returncode != 0 and not result.stderr:
        print("%s ended with exit code %d and said nothing (stdout %r); run again" % (
            " ".join(command[1:3]), result.returncode, result.stdout))
        result = subprocess.run(command, input=stdin, capture_output=True, timeout=timeout, env=env)
    if result.returncode != 0:
        print("%s: exit code %d, stdout %r, stderr %r" % (" ".join(command[1:3]), result.returncode, result.stdout,
                                                          result.stderr))
    return result
