#!/usr/bin/env python3
"""Writes the installer's WiX source: both architectures' files and their COM registration.

The registration is harvested, not run at install time: the driver registers each staged module in
a scratch Wine prefix of its architecture and hands over the prefix's system.reg before and after.
The values the module added under HKEY_CLASSES_ROOT become rows of Windows Installer's Registry
table, so the installer writes them, in the view of the component's architecture, and removes them
again; the folder the module was staged in becomes the install folder's property.

usage: makemsi.py OUT.wxs VERSION README
         (ARCH STAGE_DIR WINDOWS_STAGE_DIR BEFORE.reg AFTER.reg)...   ARCH: win64 or win32
"""
import os
import re
import sys
import uuid
from xml.sax.saxutils import escape, quoteattr

CLASSES = "Software\\Classes\\"
# One upgrade code for every release: a newer package replaces the installed one.
UPGRADE_CODE = "5E0C7A3B-2D14-4F69-8B1E-6A9D3C0F7B25"
# Stable component identities, derived from the file's architecture and name.
NAMESPACE = uuid.UUID("3F6B2E81-9C4D-4A57-B0E2-7D18C5A9F346")


def parse_reg(path):
    """Wine's registry file as {key: {name: (type, value)}}, for the keys below Software\\Classes."""
    keys = {}
    current = None
    with open(path, encoding="utf-8", errors="replace") as file:
        lines = iter(file.read().splitlines())
    for line in lines:
        while line.endswith("\\") and not line.endswith("\\\\"):
            line = line[:-1] + next(lines, "").lstrip()
        if line.startswith("["):
            name = re.match(r"\[(.*)\]", line).group(1).replace("\\\\", "\\")
            current = keys.setdefault(name[len(CLASSES):], {}) if name.startswith(CLASSES) else None
        elif current is not None and line and not line.startswith(("#", ";")):
            match = re.match(r'(@|"(?:[^"\\]|\\.)*")=(.*)', line)
            if match:
                name = "" if match.group(1) == "@" else unescape(match.group(1)[1:-1])
                current[name] = parse_value(match.group(2))
    return keys


def unescape(text):
    return re.sub(r"\\(.)", r"\1", text)


def parse_value(text):
    if text.startswith('"'):
        return ("string", unescape(text[1:-1]))
    if text.startswith("str(2):"):
        return ("expandable", unescape(text[8:-1]))
    if text.startswith("dword:"):
        return ("integer", str(int(text[6:], 16)))
    if text.startswith("hex:"):
        return ("binary", text[4:].replace(",", "").upper())
    return ("unhandled", text)


def added(before, after):
    """The values registration added or changed, by key. Every key it created holds values, so the
    installer creates it with them and, once they are removed again, removes it as an empty key; a
    key shared with others (a category's instance list) keeps what is not ours."""
    values = {}
    for key, entries in after.items():
        old = before.get(key, {})
        changed = {name: value for name, value in entries.items() if old.get(name) != value}
        if changed:
            values[key] = changed
    created_empty = [key for key, entries in after.items() if key not in before and not entries]
    if created_empty:
        raise SystemExit(f"makemsi: registration created keys without values: {created_empty}")
    return values


def installed(value, stage_dir, directory):
    """A harvested string with the staging folder replaced by the install folder's property."""
    kind, text = value
    if kind in ("string", "expandable"):
        # Wine names the module with the long-path prefix; the install folder needs none.
        text = text.replace("\\\\?\\", "")
        prefix = stage_dir.rstrip("\\") + "\\"
        pattern = re.compile(re.escape(prefix), re.IGNORECASE)
        text = pattern.sub(f"[{directory}]", text)
        bare = re.compile(re.escape(stage_dir.rstrip("\\")) + r"(?=$|;)", re.IGNORECASE)
        text = bare.sub(f"[{directory}]", text)
    return kind, text


def registry_rows(values, stage_dir, directory):
    rows = []
    for key in sorted(values):
        for name, value in sorted(values[key].items()):
            kind, text = installed(value, stage_dir, directory)
            if kind == "unhandled":
                raise SystemExit(f"makemsi: {key}\\{name}: a registry value of a kind not handled: {text[:40]}")
            if kind == "binary":
                # wixl writes no binary values: the row is written as a string here and its
                # escaped "##x" prefix made the binary "#x" afterwards (the driver, with msibuild).
                kind, text = "string", "#x" + text
            name_attribute = f" Name={quoteattr(name)}" if name else ""
            rows.append(f'<RegistryValue Root="HKCR" Key={quoteattr(key)}{name_attribute} Type="{kind}" '
                        f"Value={quoteattr(text)}/>")
    return rows


def component(arch, name, source, extra=()):
    guid = str(uuid.uuid5(NAMESPACE, f"{arch}/{name}")).upper()
    ident = re.sub(r"[^A-Za-z0-9_]", "_", f"{arch}_{name}")
    body = "\n".join([f'  <File Id="{ident}" Name={quoteattr(name)} Source={quoteattr(source)} KeyPath="yes"/>', *(
        "  " + row for row in extra)])
    win64 = "yes" if arch == "win64" else "no"
    return ident, f'<Component Id="{ident}" Guid="{guid}" Win64="{win64}">\n{body}\n</Component>'


def main(argv):
    out, version, readme = argv[1:4]
    rest = argv[4:]
    if not rest or len(rest) % 5:
        raise SystemExit(__doc__)
    # wixl takes sources relative to the folder of the .wxs.
    base = os.path.dirname(os.path.abspath(out))
    folders = {"win64": ("ProgramFiles64Folder", "INSTALLDIR64"), "win32": ("ProgramFilesFolder", "INSTALLDIR32")}
    directories, refs = [], []
    for i in range(0, len(rest), 5):
        arch, stage, windows_stage, before, after = rest[i:i + 5]
        root, directory = folders[arch]
        values = added(parse_reg(before), parse_reg(after))
        if not values:
            raise SystemExit(f"makemsi: registering the {arch} module added nothing to the registry")
        components = []
        for name in sorted(os.listdir(stage)):
            extra = registry_rows(values, windows_stage, directory) if name.endswith(".ax") else ()
            ident, xml = component(arch, name, os.path.relpath(os.path.join(stage, name), base), extra)
            refs.append(ident)
            components.append(xml)
        if arch == "win64":
            ident, xml = component(arch, "README.md", os.path.relpath(readme, base))
            refs.append(ident)
            components.append(xml)
        directories.append(f'<Directory Id="{root}"><Directory Id="{directory}" Name="Quorin GenICam Source">\n'
                           + "\n".join(components) + "\n</Directory></Directory>")
    component_refs = "\n".join(f'<ComponentRef Id="{ref}"/>' for ref in refs)
    wxs = f'''<?xml version="1.0" encoding="utf-8"?>
<Wix xmlns="http://schemas.microsoft.com/wix/2006/wi">
<Product Id="*" Name="Quorin GenICam Source" Language="1033" Version="{escape(version)}"
         Manufacturer="Quorin" UpgradeCode="{UPGRADE_CODE}">
<Package InstallerVersion="500" Compressed="yes" InstallScope="perMachine"
         Description="Quorin GenICam Source {escape(version)}: the 64-bit and the 32-bit DirectShow capture filter"/>
<MajorUpgrade DowngradeErrorMessage="A newer Quorin GenICam Source is already installed."/>
<Media Id="1" Cabinet="quorin.cab" EmbedCab="yes"/>
<Directory Id="TARGETDIR" Name="SourceDir">
{chr(10).join(directories)}
</Directory>
<Feature Id="Filter" Level="1">
{component_refs}
</Feature>
</Product>
</Wix>
'''
    with open(out, "w", encoding="utf-8") as file:
        file.write(wxs)


if __name__ == "__main__":
    main(sys.argv)
