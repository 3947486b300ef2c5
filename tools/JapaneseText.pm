# SPDX-License-Identifier: MIT
# What the Japanese-text scripts agree on: which characters are wide, the
# ones that Japanese sets without spaces between them (CJK, kana, Hangul,
# fullwidth forms).
package JapaneseText;
use strict;
use warnings;
use Exporter 'import';
our @EXPORT_OK = qw(wide);

sub wide {
    my $c = ord(shift);
    return ($c >= 0x1100 && $c <= 0x11FF) || ($c >= 0x2E80 && $c <= 0x9FFF)
        || ($c >= 0xAC00 && $c <= 0xD7AF) || ($c >= 0xF900 && $c <= 0xFAFF)
        || ($c >= 0xFE30 && $c <= 0xFE4F) || ($c >= 0xFF00 && $c <= 0xFFEF)
        || $c >= 0x20000;
}

1;
