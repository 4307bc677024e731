# Sourced by the tool scripts that install what they need from Debian's archive.

# Prints those of the named packages that are not installed, one a line.
apt_missing() {
  local p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || echo "$p"
  done
}

# Installs the named packages (as root, or through sudo), waiting for another apt to finish;
# a fresh machine that has not read its package lists yet reads them and tries once more.
# Output goes to LOG.
apt_install() {
  local log=$1
  shift
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo=sudo
  local apt=($sudo apt-get -o DPkg::Lock::Timeout=900)
  DEBIAN_FRONTEND=noninteractive "${apt[@]}" install -y --no-install-recommends "$@" >"$log" 2>&1 ||
    { "${apt[@]}" update >>"$log" 2>&1 &&
      DEBIAN_FRONTEND=noninteractive "${apt[@]}" install -y --no-install-recommends "$@" >>"$log" 2>&1; }
}
