# SPDX-License-Identifier: MIT
# What the Japanese-text scripts agree on: which characters are wide, the
# ones that Japanese sets without spaces between them (CJK, kana, Hangul,
# fullwidth forms), and where a line of Japanese may break.
package JapaneseText;
use strict;
use warnings;
use utf8;
use Exporter 'import';
our @EXPORT_OK = qw(wide hiragana katakana breakable phraseBreak unitAfterNumber compound);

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
sub katakana { my $c = ord(shift); return $c >= 0x30A1 && $c <= 0x30FF }
sub kanji { my $c = ord(shift); return ($c >= 0x4E00 && $c <= 0x9FFF) || $c == 0x3005 }

# Counters and units that stay with the number before them (8 桁, 2 GiB,
# 2 番目, 8 進数).
my $units = qr/行|桁|個|回|秒|分|番目|番|進数|チャンネル|ビット|バイト|サンプル|GiB|MiB|KiB|GB|MB|KB|ms/;
sub unitAfterNumber { return shift =~ /^(?:$units)/ }

# Words that bind to the word before them, a noun or a number, as a suffix
# does: no line starts with one but after the end of a clause (2 つ以上,
# それ以外, ASCII 以外, 1 以上, ディレクトリ以下, 8 ビット未満).
my $bound = qr/^(?:以上|以外|以下|未満)/;
my $clauseEnd = qr/[、。，．：；！？:;!?]$/;

# Whether the words either side of a space are one that no line may part,
# given the text before the space and the word after it: a Latin name and the
# katakana noun or 上 after it (WAV ファイル, FUSE ファイルシステム, Enter
# キー, Web 上), or a number's unit and the word it measures, Latin or
# Japanese (16 ビット PCM, 4 バイト RIFF, 2 GiB 弱), or any word and one
# that binds to it (ASCII 以外, 1 以上). The unit is that of a
# number only when it follows one, so its word and the number are both
# looked at: the text before, not the last word alone.
sub compound {
    my ($before, $next) = @_;
    return 0 unless defined $before && defined $next;
    return 1 if $before =~ /[A-Za-z]$/ && $next =~ /^(?:\p{Katakana}|上)/;
    return 1 if $next =~ $bound && $before !~ $clauseEnd;
    return $before =~ /\d\s*(?:$units)$/ && $next =~ /^[A-Za-z\p{Han}\p{Hiragana}\p{Katakana}]/;
}

# The hiragana that follow a word as a particle: after one, a new phrase
# begins. Any other hiragana between two kanji is part of one word (書き出す,
# 読み飛ばす, 進み具合).
my $particle = qr/[をがにでとはもへのや]/;
# A closing bracket after which a particle binds to what the brackets hold
# (「--help」のような), so that it starts no line.
my $quoteEnd = qr/[」』）］】〕)\]]/;

# A demonstrative before a kanji noun, which it makes one word with (その間,
# その後, この行, どの変数): こ, そ, あ or ど and の at the start of a word,
# after anything but hiragana or after a particle, and not the end of
# another word (などの, ほどの, ここの). Before a katakana word the two are
# phrases of their own (その|データ).
my $demonstrative = qr/(?:^|[^ぁ-ゖ]|$particle)[こそあど]の$/;

# The characters either side of a point between the text left and the text
# right: the one before a, a, b, and c after b (undef where there is none).
sub around {
    my ($left, $right) = @_;
    my @l = split //, $left;
    my @r = split //, $right;
    return (@l > 1 ? $l[-2] : undef, $l[-1], $r[0], $r[1]);
}

# Whether a line of Japanese may break between the text left and the text
# right (only their ends matter), a and b the characters either side and c
# the one after b: only beside a wide character, never before closing
# punctuation or small kana, never after opening punctuation, and never where
# b would start a line alone before its closing punctuation (a line that
# begins 「す。」), nor before a word that binds to the one before it, nor
# between a demonstrative and its kanji noun, nor between a closing bracket
# and a particle. Small kana may end a line.
sub breakable {
    my ($left, $right) = @_;
    my (undef, $a, $b, $c) = around($left, $right);
    return 0 unless defined $a && defined $b;
    return 0 unless wide($a) || wide($b);
    return 0 if $b =~ $closing || $b =~ $small || $a =~ $noEnd;
    return 0 if defined $c && wide($b) && $c =~ $closing;
    return 0 if $right =~ $bound && $left !~ $clauseEnd;
    return 0 if kanji($b) && $left =~ $demonstrative;
    return 0 if $a =~ $quoteEnd && $b =~ $particle;
    return 1;
}

# Whether a break between the text left and the text right falls between two
# phrases, where a reader of plain text expects it: after punctuation, or
# where kana of one phrase give way to the next word (を|開く, が|入力). Never
# before hiragana that follow a word (a particle or a verb's ending:
# ファイル|を, 開|く), so that no line starts with one, nor inside a compound
# word, where the character before a is a kanji and a is no particle.
sub phraseBreak {
    my ($left, $right) = @_;
    my ($before, $a, $b) = around($left, $right);
    return 0 unless breakable($left, $right);
    return 1 if $a =~ $closing;
    return 0 if defined $before && kanji($before) && kanji($b) && $a !~ $particle;
    return hiragana($a) && !hiragana($b);
}

1;
