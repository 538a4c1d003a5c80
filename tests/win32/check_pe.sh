#!/usr/bin/env bash
# Checks the built Windows program file: GUI subsystem, the version resource
# word for word, the manifest's settings, no icon resource, and the toolkit's
# script folders beside it.
#   check_pe.sh path/to/quillmarch.exe
# Needs x86_64-w64-mingw32-objdump (binutils-mingw-w64) and wrestool (icoutils).
set -euo pipefail
exe=${1:?usage: check_pe.sh quillmarch.exe}
objdump=x86_64-w64-mingw32-objdump
for tool in "$objdump" wrestool perl; do
  command -v "$tool" >/dev/null || { echo "check_pe: $tool not found (run scripts/install_deps.sh)" >&2; exit 1; }
done

failures=0
fail() {
  echo "check_pe: $*" >&2
  failures=$((failures + 1))
}

headers=$("$objdump" -p "$exe")
grep -Eq '^Magic[[:space:]]+020b' <<<"$headers" || fail "not a 64-bit (PE32+) program"
grep -Eq '^Subsystem[[:space:]]+00000002' <<<"$headers" || fail "subsystem is not Windows GUI"

resources=$(wrestool -l "$exe")
# RT_ICON 3, RT_GROUP_ICON 14.
if grep -Eq -- '--type=(3|14) ' <<<"$resources"; then
  fail "icon resources present:"$'\n'"$(grep -E -- '--type=(3|14) ' <<<"$resources")"
fi
[[ $(grep -c -- '--type=16 ' <<<"$resources") == 1 ]] || fail "not exactly one version resource"
[[ $(grep -c -- '--type=24 ' <<<"$resources") == 1 ]] || fail "not exactly one manifest"
grep -q -- '--type=24 --name=1 ' <<<"$resources" || fail "the manifest is not resource 1"
# Tk's cursors are there (it loads them by name from the program file).
grep -q -- "--type=12 --name='ARROW' " <<<"$resources" || fail "Tk's cursors are missing"

# The version resource, decoded: fixed part, every string table with all its
# strings, and the translations.
version=$(wrestool -x --raw --type=16 "$exe" | perl -e '
  binmode STDIN; binmode STDOUT, ":utf8";
  local $/; my $data = <STDIN>;
  sub align { ($_[0] + 3) & ~3 }
  sub utf16 { join "", map { chr } unpack "v*", $_[0] }
  sub node {
    my ($offset) = @_;
    my ($length, $value_length, $type) = unpack "v3", substr($data, $offset, 6);
    my $at = $offset + 6;
    my $key = "";
    while ((my $unit = unpack "v", substr($data, $at, 2)) != 0) { $key .= chr $unit; $at += 2 }
    $at = align($at + 2);
    my $size = $type == 1 ? 2 * $value_length : $value_length;
    my $value = substr($data, $at, $size);
    $at = align($at + $size);
    my @children;
    while ($at < $offset + $length) {
      my $child = node($at);
      last if $child->{length} == 0;
      push @children, $child;
      $at = align($at + $child->{length});
    }
    return { length => $length, key => $key, type => $type, value => $value, children => \@children };
  }
  sub text { my $t = utf16($_[0]); $t =~ s/\0.*//s; $t }
  my $root = node(0);
  print "key $root->{key}\n";
  my @fixed = unpack "V13", $root->{value};
  printf "signature %08x\n", $fixed[0];
  printf "file_version %d.%d.%d.%d\n", $fixed[2] >> 16, $fixed[2] & 0xffff, $fixed[3] >> 16, $fixed[3] & 0xffff;
  printf "product_version %d.%d.%d.%d\n", $fixed[4] >> 16, $fixed[4] & 0xffff, $fixed[5] >> 16, $fixed[5] & 0xffff;
  printf "file_type %d\n", $fixed[9];
  for my $info (@{$root->{children}}) {
    print "block $info->{key}\n";
    for my $entry (@{$info->{children}}) {
      if ($info->{key} eq "StringFileInfo") {
        print "string_table $entry->{key}\n";
        print "  $_->{key}=", text($_->{value}), "\n" for sort { $a->{key} cmp $b->{key} } @{$entry->{children}};
      } else {
        my @pairs = unpack "v*", $entry->{value};
        print "$entry->{key}";
        printf " 0x%04x,%d", $pairs[$_], $pairs[$_ + 1] for grep { $_ % 2 == 0 } 0 .. $#pairs;
        print "\n";
      }
    }
  }
')
expected_version='key VS_VERSION_INFO
signature feef04bd
file_version 1.0.0.0
product_version 1.0.0.0
file_type 1
block StringFileInfo
string_table 000004B0
  CompanyName=Varnholt
  FileDescription=zorbin.exe
  FileVersion=1.0.0.0
  InternalName=zorbin
  OriginalFilename=zorbin.exe
  ProductName=Tamberlow
  ProductVersion=1.0.0.0
block VarFileInfo
Translation 0x0000,1200'
if [[ "$version" != "$expected_version" ]]; then
  fail "version resource differs:"$'\n'"$(diff <(echo "$expected_version") <(echo "$version") || true)"
fi

# The manifest, with its white space collapsed, for the settings that matter.
manifest=$(wrestool -x --raw --type=24 --name=1 "$exe" | tr -s ' \t\r\n' ' ')
need() {
  grep -qF -- "$1" <<<"$manifest" || fail "manifest lacks: $1"
}
# An element TAG that has every one of the attributes, in any order.
need_element() {
  local tag=$1 elements attribute
  shift
  elements=$(grep -o "<$tag [^>]*>" <<<"$manifest" || true)
  for attribute in "$@"; do
    elements=$(grep -F -- " $attribute" <<<"$elements" || true)
  done
  [[ -n "$elements" ]] || fail "manifest lacks <$tag $*>"
}
need_element requestedExecutionLevel 'level="asInvoker"' 'uiAccess="false"'
need '<longPathAware xmlns="http://schemas.microsoft.com/SMI/2016/WindowsSettings">true</longPathAware>'
need_element assemblyIdentity 'type="win32"' 'name="Microsoft.Windows.Common-Controls"' 'version="6.0.0.0"' \
  'publicKeyToken="6595b64144ccf1df"'
for os in e2011457-1546-43c5-a5fe-008deee3d3f0 35138b9a-5d96-4fbd-8e2d-a2440225f93a \
  4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38 1f676c76-80e1-4239-95bb-83d0f6d0da78 \
  8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a; do
  need "<supportedOS Id=\"{$os}\"/>"
done
[[ $(grep -o '<supportedOS ' <<<"$manifest" | wc -l) == 5 ]] || fail "manifest names other systems too"
if grep -Eqi '<(dpiAware|dpiAwareness|gdiScaling)[ >]' <<<"$manifest"; then
  fail "manifest declares DPI awareness"
fi

folder=$(dirname "$exe")
[[ -f "$folder/tcl/init.tcl" ]] || fail "tcl/ with init.tcl is not beside the program"
[[ -f "$folder/tk/tk.tcl" ]] || fail "tk/ with tk.tcl is not beside the program"

if ((failures)); then
  echo "check_pe: $failures problem(s) in $exe" >&2
  exit 1
fi
echo "check_pe: $exe is fine"
