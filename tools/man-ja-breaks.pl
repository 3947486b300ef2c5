#!/usr/bin/perl
# SPDX-License-Identifier: MIT
# tools/man-ja-breaks.pl IN OUT: makes a Japanese manual page that groff sets
# well from a source written as plain text. groff 1.22 breaks lines only at
# spaces, and Japanese has none, so this adds the break points (\:) between
# characters: between phrases, as a reader expects a line to break (after
# punctuation, or where a phrase's kana give way to the next word), and only
# in a long stretch without one wherever Japanese allows a break, never inside
# a katakana word. A number stays with its counter or unit (1 行, 2 GiB) and
# the unit with the word after it (16 ビット PCM, 2 GiB 弱), and a Latin word
# with the noun it forms a compound with (WAV ファイル). No break point is
# ever put where Japanese allows none:
# - never before closing punctuation, small kana or the prolonged sound mark
#   (、。」）ー っ ...), never after opening punctuation (「（ ...), and never
#   where one character would start a line before its closing punctuation
#   (a line that begins 「す。」);
# - never before 以上, 以外, 以下 or 未満 but after a clause's end, nor
#   between a demonstrative and its kanji noun (それ以外, その間), words
#   that a reader takes as one;
# - never inside an ASCII word, nor inside bold text (a command or a literal),
#   whose spaces also become unbreakable;
# - between a Japanese character and an ASCII word, as between two Japanese
#   characters.
# The source is written a sentence to a line; where a line ends or the next
# begins with a Japanese character, the two are joined (\c) instead of set
# with a space between them. Requests, examples (.EX/.nf), comments, the tag
# line of .TP and the NAME section (which whatis reads) are left as they are.
# man loads groff's ja.tmac for a page installed under ja/, which lets a line
# break between any two kana or kanji; the page undoes that first, so that it
# breaks where these rules put the points, as it does with man -l.
use strict;
use warnings;
use utf8;
use FindBin;
use Unicode::Normalize qw(NFD);
use lib "$FindBin::Bin";
use JapaneseText qw(wide katakana breakable phraseBreak unitAfterNumber compound);

my ($source, $target) = @ARGV;
die "usage: man-ja-breaks.pl IN OUT\n" unless defined $target;
open(my $in, '<:encoding(UTF-8)', $source) or die "$source: $!\n";
my @lines = <$in>;
close $in;
chomp @lines;

# A text line as units: [text, kind, char], kind being
#   'font'  a font change (\fB, \fP, ...): zero width, the break rules look
#           through it;
#   'zero'  \& or an existing \: (zero width);
#   'space' a space or an unbreakable one (\~): no break point beside it;
#   'char'  anything visible; `char` is the character the rules look at
#           (an escape that draws a glyph counts as an ASCII one, but for
#           \[uXXXX], which is that character).
sub units {
    my ($line) = @_;
    my @u;
    while (length $line) {
        if ($line =~ s/^(\\f(?:\[[^\]]*\]|\(..|.))//) {
            push @u, [$1, 'font', ''];
        } elsif ($line =~ s/^(\\[&:])//) {
            push @u, [$1, 'zero', ''];
        } elsif ($line =~ s/^(\\~| )//) {
            push @u, [$1, 'space', ' '];
        } elsif ($line =~ s/^(\\\[u([0-9A-F]{4,5})\])//) {
            push @u, [$1, 'char', chr(hex $2)];
        } elsif ($line =~ s/^(\\(?:\[[^\]]*\]|\(..|\*(?:\[[^\]]*\]|\(..|.)|.))//) {
            push @u, [$1, 'char', 'x'];
        } else {
            $line =~ s/^(.)//s;
            push @u, [$1, 'char', $1];
        }
    }
    return @u;
}

# The widest stretch, in columns, that is set without a break inside it:
# between two phrases a line may break anywhere Japanese allows only in a
# stretch wider than this, which no phrase boundary would break otherwise.
my $stretch = 60;

# The line with its break points, bold text made unbreakable. The points are
# those between phrases (phraseBreak), where a reader expects a line to
# break; within a stretch of more than $stretch columns that has none, any
# point where Japanese allows a break, but never inside a katakana word.
sub withBreaks {
    my ($line, $following) = @_;
    my @u = units($line);
    # The text as the rules see it: each unit's visible character, or a
    # space; the next line's text follows the line's end.
    my @seen = map { $_->[1] =~ /^(?:char|space)$/ ? $_->[2] : '' } @u;
    # Pieces of text with what may come before each: 'phrase', 'space' (a
    # break of groff's own), 'legal', or '' for nothing.
    my @pieces = (['', '', 0]);
    my ($bold, $last, $lastBold) = (0, undef, 0);
    for my $k (0 .. $#u) {
        my ($text, $kind, $char) = @{$u[$k]};
        if ($kind eq 'font') {
            $bold = $text =~ /^\\f(?:B|\[B\]|\(BI)$/;
        } elsif ($kind eq 'space') {
            $text = '\\~' if $bold;
            if ($text eq ' ') {
                $pieces[-1][0] .= $text;
                push @pieces, ['', 'space', 0];
                $last = undef;
                next;
            }
            $last = undef;
        } elsif ($kind eq 'char') {
            # Inside bold text no break; at its edges, as anywhere else.
            my ($left, $right) = (join('', @seen[0 .. $k - 1]), join('', @seen[$k .. $#u]) . $following);
            if (defined $last && !($bold && $lastBold) && breakable($left, $right)) {
                my $point = phraseBreak($left, $right) ? 'phrase'
                          : katakana($last) && katakana($char)         ? ''
                          :                                               'legal';
                push @pieces, ['', $point, 0] if $point ne '';
            }
            $pieces[-1][2] += wide($char) ? 2 : 1;
            ($last, $lastBold) = ($char, $bold);
        }
        $pieces[-1][0] .= $text;
    }
    # The stretches between phrases, and the legal points of a wide one.
    my @use = map { $_->[1] eq 'phrase' } @pieces;
    my $start = 0;
    for my $k (1 .. @pieces) {
        next if $k < @pieces && $pieces[$k][1] !~ /^(?:phrase|space)$/;
        my $width = 0;
        $width += $pieces[$_][2] for $start .. $k - 1;
        if ($width > $stretch) {
            $use[$_] ||= $pieces[$_][1] eq 'legal' for $start + 1 .. $k - 1;
        }
        $start = $k;
    }
    my $out = join '', map { ($use[$_] ? '\\:' : '') . $pieces[$_][0] } 0 .. $#pieces;
    # Move each \: in front of the font changes just before it, so that the
    # change starts the next line.
    1 while $out =~ s/((?:\\f(?:\[[^\]]*\]|\(..|.))+)\\:/\\:$1/;
    return $out;
}

# A word and the space after it, the space unbreakable where the word and
# the next are one compound (font changes aside). The word carries the number
# before it, joined by an unbreakable space, where it is a unit.
sub joined {
    my ($word, $next) = @_;
    my $font = qr/\\f(?:\[[^\]]*\]|\(..|.)/;
    return compound($word =~ s/$font//gr =~ s/\\~/ /gr, $next =~ s/$font//gr) ? "$word\\~" : "$word ";
}

# A line's text as the break rules see it: its visible characters and its
# spaces.
sub visible { join '', map { $_->[1] =~ /^(?:char|space)$/ ? $_->[2] : '' } units(shift) }
sub firstChar { my @c = grep { $_->[1] eq 'char' } units(shift); @c ? $c[0][2] : undef }
sub lastChar  { my @c = grep { $_->[1] eq 'char' } units(shift); @c ? $c[-1][2] : undef }

# Requests that give the characters that ja.tmac lets a line break around
# their flags back. A kana with a voiced mark (デ, バ) has to be named on its
# own: groff does not reset it through its class.
my @voiced = map { sprintf '\\[u%04X]', $_ } grep { length(NFD(chr $_)) > 1 } 0x3041 .. 0x30FF;
my @untied = ('.\\" Undo ja.tmac\'s breaks between any two kana or kanji (man loads it for ja/).',
              ".if d locale .if '\\*[locale]'japanese' \\{\\",
              ".  cflags 0 \\C'[CJKnormal]' \\C'[CJKprepunct]' \\C'[CJKpostpunct]'",
              ".  cflags 0 @voiced",
              '.\\}');

my ($example, $name, $tag) = (0, 0, 0);
my @out;
for my $i (0 .. $#lines) {
    my $line = $lines[$i];
    # After the comments at the top, before anything is set.
    push @out, splice(@untied) if @untied && $line !~ /^\.\\"/;
    my $isText = $line !~ /^[.']/;
    if ($line =~ /^\.(EX|nf)\b/) { $example = 1 }
    elsif ($line =~ /^\.(EE|fi)\b/) { $example = 0 }
    elsif ($line =~ /^\.SH\s+(.*)/) { $name = $1 =~ /^(名前|NAME)$/ }
    if (!$isText || $example || $name) {
        push @out, $line;
        $tag = $line =~ /^\.TP\b/;
        next;
    }
    my $wasTag = $tag;
    $tag = 0;
    # A number stays with its counter or unit (8 行, 2 GiB).
    $line =~ s/(\d) (?=(\S+))/unitAfterNumber($2) ? "$1\\~" : "$1 "/ge;
    # A Latin word and the noun it forms one compound with (WAV ファイル),
    # and a number's unit and the word after it (16 ビット PCM, 2 GiB 弱).
    $line =~ s/(\S+) (?=(\S+))/joined($1, $2)/ge;
    # Nor does a line start with the particle after a word in ASCII
    # (gettext と, type を).
    $line =~ s/ (?=\p{Hiragana})/\\~/g;
    # Join with the next line where either side is Japanese.
    my $next = $lines[$i + 1];
    my $joins = !$wasTag && defined $next && $next ne '' && $next !~ /^[.']/;
    my $set = withBreaks($line, $joins ? visible($next) =~ s/^ +//r : '');
    if (!$wasTag && defined $next && $next ne '' && $next !~ /^[.']/ && $set !~ /\\c$/) {
        my ($a, $b) = (lastChar($line), firstChar($next));
        if (defined $a && defined $b && (wide($a) || wide($b))) {
            $set .= '\\:' if phraseBreak(visible($line) =~ s/ +$//r, visible($next) =~ s/^ +//r);
            $set .= '\\c';
        }
    }
    push @out, $set;
}

open(my $o, '>:encoding(UTF-8)', $target) or die "$target: $!\n";
print $o "$_\n" for @out;
close $o or die "$target: $!\n";
