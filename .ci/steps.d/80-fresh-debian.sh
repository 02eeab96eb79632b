#!/usr/bin/env bash
# Fresh machines: minimal Debian 13 and 12 systems (debootstrap's minbase),
# made from the mirror of this machine's own apt sources, and in each the
# README's fresh-machine blocks as they stand, taken from README.md by their
# markers: the get block (git and a clone of this repository), the run block
# and then `./run primediv` with typed input, the web block with its page and
# a module fetched from 127.0.0.1 and one dialogue through web/run-wasi.mjs,
# and on Debian 13 the test block too (both releases' test blocks would not fit
# CI's time). Prints the time of each line of each block.
#
#   .ci/steps.d/80-fresh-debian.sh [RELEASE:BLOCKS ...]   e.g. 12:run,web 13:test
set -euo pipefail
cd "$(dirname "$0")/../.."
source=$PWD
top=${CONSOLE_FRESH_DIR:-$source/build-fresh}
plans=("$@")
[ ${#plans[@]} -gt 0 ] || plans=(13:run,web,test 12:run,web)

fail() { echo "fresh-debian: $*" >&2; exit 1; }
for tool in debootstrap git chroot mount; do
  command -v "$tool" >/dev/null || fail "$tool is missing"
done

# The Debian archive of this machine's own sources: the URI of the entry
# whose suite is this release's codename, in either format of sources.
codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
mirror=$(
  { cat /etc/apt/sources.list 2>/dev/null || true; } |
    awk -v c="$codename" '$1 == "deb" { sub(/\[[^]]*\] */, ""); if ($3 == c) { print $2; exit } }'
)
if [ -z "$mirror" ]; then
  mirror=$(cat /etc/apt/sources.list.d/*.sources 2>/dev/null |
    awk -v c="$codename" '
      /^$/ { if (u != "" && s ~ ("(^| )" c "( |$)")) { print u; exit } u = ""; s = "" }
      /^URIs:/ { u = $2 } /^Suites:/ { $1 = ""; s = $0 }
      END { if (u != "" && s ~ ("(^| )" c "( |$)")) print u }' | head -n 1)
fi
[ -n "$mirror" ] || fail "no Debian archive for $codename in /etc/apt/sources.list or /etc/apt/sources.list.d/*.sources"

# What the chroot clones: this checkout's commit, as a repository of its own.
mkdir -p "$top"
rm -rf "$top/repository.git"
git clone --quiet --bare --no-local "$source" "$top/repository.git" ||
  fail "cannot clone $source (the blocks fetch the sources with git)"

# The block after "<!-- fresh-machine block: NAME -->" in README.md.
block() {
  awk -v name="$1" '
    $0 == "<!-- fresh-machine block: " name " -->" { found = 1; next }
    found == 1 && $0 == "```sh" { found = 2; next }
    found == 2 && $0 == "```" { exit }
    found == 2 { print }' README.md
}
for name in get run web test; do
  [ -n "$(block "$name")" ] || fail "README.md has no fresh-machine block \"$name\""
done

root=
cleanup() {
  [ -n "$root" ] || return 0
  # stop what the blocks left running in the system (./run --web's server)
  for pid in $(ls /proc | grep -x '[0-9]*'); do
    [ "$(readlink "/proc/$pid/root" 2>/dev/null)" = "$root" ] && kill "$pid" 2>/dev/null || true
  done
  sleep 1
  for pid in $(ls /proc | grep -x '[0-9]*'); do
    [ "$(readlink "/proc/$pid/root" 2>/dev/null)" = "$root" ] && kill -9 "$pid" 2>/dev/null || true
  done
  for mount in dev sys proc srv/repository.git; do
    mountpoint -q "$root/$mount" && umount -R -l "$root/$mount" || true
  done
  root=
}
trap cleanup EXIT

# Runs a block's lines in the system, in DIR, in one shell (so that a cd
# holds), printing each line with the seconds it took.
run_block() {
  local dir=$1 name=$2
  block "$name" | awk '
    BEGIN { print "set -uo pipefail" }
    /^[ \t]*(#|$)/ { next }
    { line = $0; gsub(/\047/, "\047\\\047\047", line)
      print "t=${EPOCHREALTIME/./}"
      print $0
      print "status=$? d=$(( (${EPOCHREALTIME/./} - t) / 100000 ))"
      print "printf \"  %4d.%d s  %s%s\\n\" $((d / 10)) $((d % 10)) \047" line "\047 \"$([ $status = 0 ] || echo \" (exit $status)\")\" >&3"
      print "[ $status = 0 ] || exit $status" }' >"$root/root/block-$name.sh"
  echo "== Debian $release: the $name block (its messages in $top/debian-$release-$name.log)"
  in_system "$dir" bash /root/block-$name.sh 3>&1 >"$top/debian-$release-$name.log" 2>&1 ||
    { tail -n 40 "$top/debian-$release-$name.log"; fail "Debian $release: the $name block failed"; }
}

# A command in the system as a root login would have it, with the machine's
# CA bundle for npm (this machine reaches the registry through a proxy whose
# authority only that bundle holds) and apt answering yes.
in_system() {
  local dir=$1
  shift
  chroot "$root" /usr/bin/env -i HOME=/root TERM=dumb LANG=C.UTF-8 \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    DEBIAN_FRONTEND=noninteractive NODE_EXTRA_CA_CERTS=/etc/machine-ca-certificates.crt \
    REPOSITORY=/srv/repository.git \
    bash -c "cd $dir && $*"
}

# One release, in a subshell of its own: a failure ends that release alone.
one_release() {
  local plan=$1
  # unmounted first, so that removing the system cannot reach the machine's own /dev or /proc
  trap 'cleanup; rm -rf --one-file-system "$top/debian-${plan%%:*}"' EXIT
  release=${plan%%:*}
  blocks=${plan#*:}
  case $release in
    12) suite=bookworm ;;
    13) suite=trixie ;;
    *) fail "no Debian release $release (12 or 13)" ;;
  esac
  root=$top/debian-$release
  if [ -e "$root" ]; then
    for mount in dev sys proc srv/repository.git; do
      mountpoint -q "$root/$mount" && umount -R -l "$root/$mount" || true
    done
    rm -rf --one-file-system "$root"
  fi
  echo "== Debian $release: debootstrap --variant=minbase $suite from $mirror"
  start=$SECONDS
  debootstrap --variant=minbase "$suite" "$root" "$mirror" >"$top/debootstrap-$release.log" 2>&1 ||
    { tail -n 20 "$top/debootstrap-$release.log"; fail "debootstrap of $suite failed"; }
  echo "  $((SECONDS - start)) s"
  mount -t proc proc "$root/proc"
  mount -t sysfs sys "$root/sys"
  # the machine's own devices, terminals (the tests' pseudo-terminals) and /dev/shm
  mount --rbind /dev "$root/dev"
  mount --make-rslave "$root/dev"
  mkdir -p "$root/srv/repository.git"
  mount --bind "$top/repository.git" "$root/srv/repository.git"
  cp /etc/resolv.conf "$root/etc/resolv.conf"
  cp /etc/ssl/certs/ca-certificates.crt "$root/etc/machine-ca-certificates.crt"
  # CI answers apt's question; the blocks are the README's, without -y.
  echo 'APT::Get::Assume-Yes "true";' >"$root/etc/apt/apt.conf.d/90ci-yes"

  run_block /root get
  here=/root/console-programs
  for name in ${blocks//,/ }; do
    case $name in
      run)
        run_block "$here" run </dev/null
        echo "== Debian $release: ./run primediv with typed input"
        found=$(printf '12\r\n5\r\n' | in_system "$here" ./run primediv)
        echo "$found"
        [ "$found" = "2 3 4 6  - deliteli chisla. Chislo ne prostoe!" ] || fail "Debian $release: ./run primediv wrote other bytes"
        ;;
      web)
        log=$top/debian-$release-web.log
        began=$SECONDS
        run_block "$here" web </dev/null &
        server=$!
        url=
        for _ in $(seq 1800); do
          url=$(grep -o 'http://127\.0\.0\.1:[0-9]*/' "$log" | head -n 1 || true)
          [ -z "$url" ] && kill -0 "$server" 2>/dev/null || break
          sleep 1
        done
        [ -n "$url" ] || { tail -n 40 "$log"; fail "Debian $release: ./run --web printed no URL"; }
        echo "  $((SECONDS - began)) s  the whole web block until ./run --web served the page"
        echo "== Debian $release: the page and a module from $url"
        cat >"$root/root/fetch-page.mjs" <<'END'
// The page and one module, as a browser would ask for them.
const get = async (path) => {
  const response = await fetch(new URL(path, process.argv[2]));
  if (!response.ok) throw new Error(`${path}: ${response.status}`);
  return new Uint8Array(await response.arrayBuffer());
};
const page = new TextDecoder().decode(await get("/"));
if (!/<html/i.test(page)) throw new Error("/ is no page");
const module = await get("bin/primediv.wasm");
if (String.fromCharCode(...module.slice(1, 4)) !== "asm" || module[0] !== 0) throw new Error("bin/primediv.wasm is no module");
console.log(`the page: ${page.length} bytes; bin/primediv.wasm: ${module.length} bytes`);
END
        in_system "$here" node /root/fetch-page.mjs "$url" ||
          fail "Debian $release: the page or its module did not come from $url"
        kill "$server" 2>/dev/null || true
        for pid in $(ls /proc | grep -x '[0-9]*'); do
          [ "$(readlink "/proc/$pid/root" 2>/dev/null)" = "$root" ] && kill "$pid" 2>/dev/null || true
        done
        wait "$server" 2>/dev/null || true
        echo "== Debian $release: one dialogue through web/run-wasi.mjs"
        found=$(printf '12\r\n5\r\n' | in_system "$here" node web/run-wasi.mjs build-web/bin/primediv.wasm)
        echo "$found"
        [ "$found" = "2 3 4 6  - deliteli chisla. Chislo ne prostoe!" ] ||
          fail "Debian $release: primediv.wasm under Node wrote other bytes"
        ;;
      test)
        run_block "$here" test </dev/null
        ;;
      *) fail "no block $name (run, web or test)" ;;
    esac
  done
  echo "fresh-debian: Debian $release passes the README's get and $blocks blocks"
}

failed=()
for plan in "${plans[@]}"; do
  set +e
  (set -e; one_release "$plan")
  status=$?
  set -e
  [ $status = 0 ] || failed+=("${plan%%:*}")
done
rm -rf "$top/repository.git"
[ ${#failed[@]} = 0 ] || fail "the README's blocks failed on Debian ${failed[*]} (above)"
echo "fresh-debian: every release passes"
