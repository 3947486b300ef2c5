# SPDX-License-Identifier: MIT
# What the Japanese-text scripts agree on: which characters are wide, the
# ones that Japanese sets without spaces between them (CJK, kana, Hangul,
# fullwidth forms), and where a line of Japanese may break.
package JapaneseText;
use strict;
use warnings;
use utf8;
use Exporter 'import';
our @EXPORT_OK = qw(wide hiragana breakable phraseBreak);

sub wide {
    my $c = ord(shift);
    return ($c >= 0x1100 && $c <= 0x11FF) || ($c >= 0x2E80 && $c <= 0x9FFF)
        || ($c >= 0xAC00 && $c <= 0xD7AF) || ($c >= 0xF900 && $c <= 0xFAFF)
        || ($c >= 0xFE30 && $c <= 0xFE4F) || ($c >= 0xFF00 && $c <= 0xFFEF)
        || $c >= 0x20000;
}

# Characters that never start a line: closing punctuation, and small kana,
# the prolonged sound mark and the iteration marks, which end a syllable or
# repeat one. And characters that never end one: opening punctuation.
my $closing = qr/[、。，．・：；？！゛゜）］｝〕〉》」』】〙〗〟’”｠»〜～‐゠)\]},.:;!?%]/;
my $small = qr/[ヽヾゝゞ々〻ーぁぃぅぇぉっゃゅょゎゕゖァィゥェォッャュョヮヵヶㇰ-ㇿ]/;
my $noEnd = qr/[（［｛〔〈《「『【〘〖〝‘“｟«〜～(\[{]/;

sub hiragana { my $c = ord(shift); return $c >= 0x3041 && $c <= 0x309F }

# Whether a line of Japanese may break between the visible characters a and
# b, where c comes after b (undef at the end): only beside a wide character,
# never before closing punctuation or small kana, never after opening
# punctuation, and never where b would start a line alone before its closing
# punctuation (a line that begins 「す。」). Small kana may end a line.
sub breakable {
    my ($a, $b, $c) = @_;
    return 0 unless wide($a) || wide($b);
    return 0 if $b =~ $closing || $b =~ $small || $a =~ $noEnd;
    return 0 if defined $c && wide($b) && $c =~ $closing;
    return 1;
}

# Whether a break between a and b falls between two phrases, where a reader
# of plain text expects it: after punctuation, or where kana of one phrase
# give way to the next word (を|開く, が|入力). Never before hiragana that
# follow a word (a particle or a verb's ending: ファイル|を, 開|く), so that
# no line starts with one.
sub phraseBreak {
    my ($a, $b, $c) = @_;
    return 0 unless breakable($a, $b, $c);
    return 1 if $a =~ $closing;
    return hiragana($a) && !hiragana($b);
}

1;
