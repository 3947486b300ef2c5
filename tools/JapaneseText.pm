# SPDX-License-Identifier: MIT
# What the Japanese-text scripts agree on: which characters are wide, the
# ones that Japanese sets without spaces between them (CJK, kana, Hangul,
# fullwidth forms), and where a line of Japanese may break.
package JapaneseText;
use strict;
use warnings;
use utf8;
use Exporter 'import';
our @EXPORT_OK = qw(wide breakable);

sub wide {
    my $c = ord(shift);
    return ($c >= 0x1100 && $c <= 0x11FF) || ($c >= 0x2E80 && $c <= 0x9FFF)
        || ($c >= 0xAC00 && $c <= 0xD7AF) || ($c >= 0xF900 && $c <= 0xFAFF)
        || ($c >= 0xFE30 && $c <= 0xFE4F) || ($c >= 0xFF00 && $c <= 0xFFEF)
        || $c >= 0x20000;
}

# Characters that never start a line (closing punctuation, small kana, the
# prolonged sound mark) and that never end one (opening punctuation).
my $noStart = qr/[、。，．・：；？！゛゜ヽヾゝゞ々ー）］｝〕〉》」』】〙〗〟’”｠»ぁぃぅぇぉっゃゅょゎゕゖァィゥェォッャュョヮヵヶㇰ-ㇿ〜～‐゠〻)\]},.:;!?%]/;
my $noEnd = qr/[（［｛〔〈《「『【〘〖〝‘“｟«〜～(\[{]/;

# Whether a line of Japanese may break between the visible characters a and
# b, where c comes after b (undef at the end): only beside a wide character,
# never before closing or after opening punctuation, and never where b would
# start a line alone before its closing punctuation (a line that begins
# 「す。」).
sub breakable {
    my ($a, $b, $c) = @_;
    return 0 unless wide($a) || wide($b);
    return 0 if $b =~ $noStart || $a =~ $noEnd;
    return 0 if defined $c && wide($b) && $c =~ $noStart;
    return 1;
}

1;
