#!/usr/bin/python3
"""A real FTP server for the FTP engine's tests, on 127.0.0.1 and a port the
system picks. Prints "PORT <n>" once it listens, serves until its standard
input closes (so it never outlives the test that started it).

Usage: ftp_server.py ROOT USER PASSWORD [OTP_USER CHALLENGE RESPONSE]
With the last three, USER of OTP_USER is answered with a one-time-password
challenge ("otp-md5 <count> <seed>") and PASS must bring RESPONSE.
When FTP_COMMAND_LOG names a file, every command line received is appended
to it (PASS masked), and "<disconnect>" when a client has gone.
When FTP_LOGIN_FOLDER names a folder below ROOT ("/home/joe"), a client
starts there after its login instead of at the root, as on a server without
a changed root.
When FTP_READ_ONLY is set, USER may list and download but change nothing.
When FTP_READ_LIMIT is a number of bytes, uploads are read at most that many
bytes a second, as over a slow line.
Uploads are written to the disk unbuffered: on a full disk the write that
meets it fails and the server answers 426. Buffered, the failure came again
as the file was closed, and the server never answered.
"""
import logging
import os
import sys
import threading

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.filesystems import AbstractedFS
from pyftpdlib.handlers import FTPHandler, ThrottledDTPHandler
from pyftpdlib.servers import FTPServer


def main():
    root, user, password = sys.argv[1:4]
    otp = sys.argv[4:7] if len(sys.argv) >= 7 else None

    authorizer = DummyAuthorizer()
    perm = "elr" if os.environ.get("FTP_READ_ONLY") else "elradfmwMT"
    authorizer.add_user(user, password, root, perm=perm)

    command_log = os.environ.get("FTP_COMMAND_LOG")
    login_folder = os.environ.get("FTP_LOGIN_FOLDER")

    def log_line(text):
        if command_log:
            with open(command_log, "a") as out:
                out.write(text + "\n")

    class Handler(FTPHandler):
        def pre_process_command(self, line, cmd, arg):
            log_line("PASS ****" if cmd == "PASS" else line)
            FTPHandler.pre_process_command(self, line, cmd, arg)

        def on_login(self, username):
            if login_folder:
                self.fs.cwd = login_folder

        def on_disconnect(self):
            log_line("<disconnect>")

        def ftp_USER(self, line):
            if otp and line == otp[0] and not self.authenticated:
                self.respond("331 Response to %s required for %s." % (otp[1], line))
                self.username = line
            else:
                FTPHandler.ftp_USER(self, line)

    class UnbufferedWrites(AbstractedFS):
        def open(self, filename, mode):
            if "w" in mode or "a" in mode:
                return open(filename, mode, buffering=0)
            return AbstractedFS.open(self, filename, mode)

    Handler.abstracted_fs = UnbufferedWrites

    if otp:
        authorizer.add_user(otp[0], otp[2], root, perm="elradfmwMT")
    Handler.authorizer = authorizer
    Handler.auth_failed_timeout = 0.05
    Handler.passive_ports = None
    Handler.permit_foreign_addresses = False

    read_limit = int(os.environ.get("FTP_READ_LIMIT", "0"))
    if read_limit:
        class SlowLine(ThrottledDTPHandler):
            pass
        SlowLine.read_limit = read_limit
        Handler.dtp_handler = SlowLine

    logging.basicConfig(level=logging.ERROR)
    server = FTPServer(("127.0.0.1", 0), Handler)
    print("PORT %d" % server.socket.getsockname()[1], flush=True)

    def watch_stdin():
        sys.stdin.read()
        os._exit(0)

    threading.Thread(target=watch_stdin, daemon=True).start()
    server.serve_forever(handle_exit=False)


if __name__ == "__main__":
    main()
