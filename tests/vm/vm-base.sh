# The parts of the VM that do not change with the program, made once and kept in a cache folder:
#   kernel/   Debian's vmlinuz and the three HID modules the test needs (hid, uhid, hid-generic), no others
#   base.tar  a Debian root (debootstrap minbase) with udev and the tools the test runs inside
#   (and modules.builtin, modules.order: what modprobe needs to know of the modules built in)
# Sourced by run-vm-test.sh; every function takes the cache folder and a scratch folder of the caller.

vm_suite() {  # the host's Debian release, whose libraries the package was built against
  . /etc/os-release
  [[ ${ID:-} == debian && -n ${VERSION_CODENAME:-} ]] || return 1
  echo "$VERSION_CODENAME"
}

# What the test runs inside, besides the package and what it brings: udev and its module loader, a virtual
# X display and a pointer driver for the window, ImageMagick's import for the screenshot.
vm_guest_packages=(udev kmod xvfb xauth xdotool imagemagick-6.q16)

vm_fetch_kernel() {  # vm_fetch_kernel CACHE SCRATCH
  local cache=$1 scratch=$2
  [[ -s $cache/kernel/vmlinuz && -s $cache/kernel/version && -s $cache/kernel/modules.builtin ]] && return 0
  local image
  image=$(apt-cache depends linux-image-amd64 2>/dev/null | awk '/Depends: linux-image-/{print $2; exit}')
  if [[ -z $image ]]; then  # a machine whose package lists were never fetched
    apt-get update -qq >/dev/null 2>&1
    image=$(apt-cache depends linux-image-amd64 2>/dev/null | awk '/Depends: linux-image-/{print $2; exit}')
  fi
  [[ -n $image ]] || { echo "vm: apt knows no linux-image-amd64 (apt-get update?)" >&2; return 1; }
  mkdir -p "$scratch/kernel-deb"
  # apt's download user cannot write into the caller's private scratch folder: it downloads as root.
  (cd "$scratch/kernel-deb" && apt-get -o APT::Sandbox::User=root download "$image" >/dev/null) || return 1
  dpkg-deb -x "$scratch"/kernel-deb/*.deb "$scratch/kernel-deb/x"
  local version=${image#linux-image-}
  rm -rf "$cache/kernel.new" && mkdir -p "$cache/kernel.new/modules"
  cp "$scratch/kernel-deb/x/boot/vmlinuz-$version" "$cache/kernel.new/vmlinuz"
  local m
  for m in hid uhid hid-generic; do
    cp "$scratch/kernel-deb/x/lib/modules/$version/kernel/drivers/hid/$m.ko"* "$cache/kernel.new/modules/"
  done
  # What modprobe needs to know of the modules built into the kernel.
  cp "$scratch/kernel-deb/x/lib/modules/$version"/modules.{builtin,builtin.modinfo,order} "$cache/kernel.new/"
  echo "$version" >"$cache/kernel.new/version"
  rm -rf "$cache/kernel" && mv "$cache/kernel.new" "$cache/kernel"
}

vm_chroot_mounts() {  # vm_chroot_mounts ROOT on|off: what apt's maintainer scripts need in a chroot
  local root=$1
  if [[ $2 == on ]]; then
    mount -t proc proc "$root/proc" && mount --bind /dev "$root/dev" && mount -t sysfs sysfs "$root/sys"
  else
    local point
    for point in sys dev proc var/cache/apt/archives; do
      mountpoint -q "$root/$point" && umount -l "$root/$point"
    done
    return 0
  fi
}

vm_make_base() {  # vm_make_base CACHE SCRATCH SUITE
  local cache=$1 scratch=$2 suite=$3
  [[ -s $cache/base-$suite.tar ]] && return 0
  local root=$scratch/base
  debootstrap --variant=minbase "$suite" "$root" http://deb.debian.org/debian >"$scratch/debootstrap.log" 2>&1 ||
    { tail -5 "$scratch/debootstrap.log" >&2; return 1; }
  # No service starts while packages are installed into the root.
  printf '#!/bin/sh\nexit 101\n' >"$root/usr/sbin/policy-rc.d" && chmod 755 "$root/usr/sbin/policy-rc.d"
  cat >"$root/etc/dpkg/dpkg.cfg.d/01-vm-small" <<'CFG'
path-exclude=/usr/share/doc/*
path-exclude=/usr/share/man/*
path-exclude=/usr/share/info/*
path-exclude=/usr/share/locale/*
path-exclude=/usr/share/help/*
CFG
  vm_chroot_mounts "$root" on
  local status=0
  chroot "$root" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
    "${vm_guest_packages[@]}" >"$scratch/base-apt.log" 2>&1 || status=$?
  chroot "$root" apt-get clean
  vm_chroot_mounts "$root" off
  ((status == 0)) || { tail -5 "$scratch/base-apt.log" >&2; return 1; }
  rm -rf "$root"/usr/share/doc/* "$root"/usr/share/man/* "$root"/usr/share/locale/*
  tar -C "$root" -cf "$cache/base-$suite.tar.new" . && mv "$cache/base-$suite.tar.new" "$cache/base-$suite.tar"
}
