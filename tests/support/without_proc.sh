#!/bin/sh
# Starts a program (the rest of the command line) with /proc hidden from it:
# a tmpfs over /proc in a mount namespace of its own. The program keeps the
# process it is started in, so that a test sees and signals it as any other.
exec unshare --map-root-user --mount sh -c 'mount -t tmpfs none /proc && exec "$0" "$@"' "$@"
