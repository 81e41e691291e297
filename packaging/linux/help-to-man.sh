#!/usr/bin/env bash
# Writes tarv-render's man page from its --help text, so the options are
# described in one place: the program's own help.
#
# Usage: help-to-man.sh TARV-RENDER VERSION > tarv-render.1
set -euo pipefail
render=$1 version=$2

help=$("$render" --help)
# roff: a backslash is written \e, and a line may not start with . or '.
body=$(sed -n '2,$p' <<< "$help" | sed -e 's/\\/\\e/g' -e "s/^\([.']\)/\\\\\&\1/" -e 's/-/\\-/g')
summary=$(head -n 1 <<< "$help" | sed -e 's/^tarv-render: //' -e 's/\.$//' -e 's/-/\\-/g')

cat <<MAN
.TH TARV-RENDER 1 "" "Ardyx TARV $version" "User Commands"
.SH NAME
tarv\\-render \\- $summary
.SH SYNOPSIS
.B tarv\\-render
[\\fIoptions\\fR] \\fIIN\\fR \\fIOUT\\fR
.br
.B tarv\\-render
[\\fIoptions\\fR] \\fB\\-\\-demo\\fR \\fIOUT\\fR
.SH DESCRIPTION
What \\fBtarv\\-render \\-\\-help\\fR prints:
.PP
.nf
$body
.fi
.SH SEE ALSO
.BR ardyx-tarv (1);
the user guide in
.IR /usr/share/doc/ardyx-tarv/manual.md .
MAN
