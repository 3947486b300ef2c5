#!/usr/bin/perl
# SPDX-License-Identifier: MIT
# tools/man-ja-breaks.pl IN OUT: makes a Japanese manual page that groff sets
# well from a source written as plain text. groff 1.22 breaks lines only at
# spaces, and Japanese has none, so this adds the break points (\:) between
# characters where Japanese allows a break:
# - never before closing punctuation, small kana or the prolonged sound mark
#   (、。」）ー っ ...), never after opening punctuation (「（ ...), and never
#   where one character would start a line before its closing punctuation
#   (a line that begins 「す。」);
# - never inside an ASCII word, nor inside bold text (a command or a literal),
#   whose spaces also become unbreakable;
# - between a Japanese character and an ASCII word, as between two Japanese
#   characters.
# The source is written a sentence to a line; where a line ends or the next
# begins with a Japanese character, the two are joined (\c) instead of set
# with a space between them. Requests, examples (.EX/.nf), comments, the tag
# line of .TP and the NAME section (which whatis reads) are left as they are.
use strict;
use warnings;
use utf8;
use FindBin;
use lib "$FindBin::Bin";
use JapaneseText qw(wide breakable);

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

# The line with its break points, bold text made unbreakable.
sub withBreaks {
    my ($line, $following) = @_;
    my @u = units($line);
    # The visible character after each unit's own, to the line's end and
    # then the next line's first.
    my @after;
    my $seen = $following;
    for my $k (reverse 0 .. $#u) {
        $after[$k] = $seen;
        $seen = $u[$k][2] if $u[$k][1] eq 'char';
    }
    my ($out, $bold, $last, $lastBold) = ('', 0, undef, 0);
    for my $k (0 .. $#u) {
        my ($text, $kind, $char) = @{$u[$k]};
        if ($kind eq 'font') {
            $bold = $text =~ /^\\f(?:B|\[B\]|\(BI)$/;
        } elsif ($kind eq 'space') {
            $text = '\\~' if $bold;
            $last = undef;
        } elsif ($kind eq 'char') {
            # Inside bold text no break; at its edges, as anywhere else.
            $out .= '\\:' if defined $last && !($bold && $lastBold) && breakable($last, $char, $after[$k]);
            ($last, $lastBold) = ($char, $bold);
        }
        # A break point goes before a font change, so that the change starts
        # the next line.
        $out .= $text;
    }
    # Move each \: in front of the font changes just before it.
    1 while $out =~ s/((?:\\f(?:\[[^\]]*\]|\(..|.))+)\\:/\\:$1/;
    return $out;
}

sub firstChar { my @c = grep { $_->[1] eq 'char' } units(shift); @c ? $c[0][2] : undef }
sub lastChar  { my @c = grep { $_->[1] eq 'char' } units(shift); @c ? $c[-1][2] : undef }

my ($example, $name, $tag) = (0, 0, 0);
my @out;
for my $i (0 .. $#lines) {
    my $line = $lines[$i];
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
    # Join with the next line where either side is Japanese.
    my $next = $lines[$i + 1];
    my $joins = !$wasTag && defined $next && $next ne '' && $next !~ /^[.']/;
    my $set = withBreaks($line, $joins ? firstChar($next) : undef);
    if (!$wasTag && defined $next && $next ne '' && $next !~ /^[.']/ && $set !~ /\\c$/) {
        my ($a, $b) = (lastChar($line), firstChar($next));
        if (defined $a && defined $b && (wide($a) || wide($b))) {
            my @rest = grep { $_->[1] eq 'char' } units($next);
            $set .= '\\:' if breakable($a, $b, @rest > 1 ? $rest[1][2] : undef);
            $set .= '\\c';
        }
    }
    push @out, $set;
}

open(my $o, '>:encoding(UTF-8)', $target) or die "$target: $!\n";
print $o "$_\n" for @out;
close $o or die "$target: $!\n";
