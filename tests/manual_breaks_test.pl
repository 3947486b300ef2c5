#!/usr/bin/perl
# SPDX-License-Identifier: MIT
# manual_breaks_test.pl GROFF PAGE SOURCE: renders PAGE as man shows it on
# terminals of 72, 80 and 100 columns and checks that no line break parts
# what a reader must see whole:
# - every phrase that SOURCE joins with unbreakable spaces (\~): a command,
#   a pair of values ("0 16"), a number and its unit ("8 bytes");
# - anywhere in the text, a number from the word after it when that is a
#   number or a unit ("0 /" "16", "44100" "Hz"), and a number from its
#   hyphen ("16-" "bit").
# Lines of numbers alone (the sample output of an example) are left out.
# For the Japanese page, SOURCE is the page as built, whose unbreakable
# spaces tools/man-ja-breaks.pl has added (a number and its unit, a Latin
# word and its noun or particle); Japanese has no spaces between words, so
# a phrase there reaches one Japanese character on a side that is Japanese
# ("16 ビ", "WAV フ").
use strict;
use warnings;
use utf8;
use open qw(:std :encoding(UTF-8));

my ($groff, $page, $source) = @ARGV;
die "usage: $0 GROFF PAGE SOURCE\n" unless defined $source;

# What a piece of man source shows, as plain text.
sub shown {
    my ($text) = @_;
    $text =~ s/\\f(?:\[[^\]]*\]|\(..|.)//g;
    $text =~ s/\\~|\\ /\x{A0}/g;  # a non-breaking space, until the end
    $text =~ s/\\-/-/g;
    $text =~ s/\\e/\\/g;
    $text =~ s/\\\(aq/'/g;
    $text =~ s/\\\(dq/"/g;
    $text =~ s/\\\(\*m/μ/g;
    $text =~ s/\\\[Ye\]/¥/g;
    $text =~ s/\\[&:%c]//g;
    return $text;
}

# A macro line's arguments, quotes taken off.
sub arguments {
    my ($line) = @_;
    my @args;
    push @args, defined $1 ? $1 : $2 while $line =~ /\G\s*(?:"((?:[^"]|"")*)"|(\S+))/g;
    return @args;
}

# A character of Japanese text.
my $wide = '\p{Han}\p{Hiragana}\p{Katakana}\x{3000}-\x{303F}\x{FF00}-\x{FFEF}';

# The phrases that the source keeps whole: each run of characters around an
# unbreakable space, after a font macro's arguments are put together as
# groff sets them (.BR a b: "ab"; .B a b: "a b").
my @phrases;
open(my $in, '<', $source) or die "$source: $!\n";
while (my $line = <$in>) {
    chomp $line;
    next if $line =~ /^\.\\"/;
    if ($line =~ /^\.([BI])\s+(.*)$/) {
        $line = join ' ', arguments($2);
    } elsif ($line =~ /^\.([BIR][BIR])\s+(.*)$/) {
        $line = join '', arguments($2);
    } elsif ($line =~ /^\./) {
        next;
    }
    my $text = shown($line);
    my $word = qr/(?:[^ \t\x{A0}$wide]+|[$wide])/;
    push @phrases, map { s/\x{A0}/ /gr } $text =~ /($word(?:\x{A0}$word)+)/g;
}
close $in;
# Punctuation that the macros put after a phrase is not part of it.
s/[.,;:)]+$//, s/^\(//, s/^\s+|\s+$//g, s/\s+/ /g for @phrases;
@phrases = grep { / / } @phrases;
if ($ENV{SHOW_PHRASES}) { print STDERR "[$_]\n" for @phrases }

my $units = qr/(?:bits?|bytes?|[KMG]i?B|[KMG]B\/s|ms|s|k?Hz|columns?|lines?|seconds?|minutes?)\b/;
my $failures = 0;
for my $columns (72, 80, 100) {
    my @lines = `LC_ALL=C.UTF-8 "$groff" -k -man -Tutf8 -rLL=${\($columns - 2)}n -P-cbou "$page"`;
    die "$groff failed on $page\n" if $? != 0;
    s/\s+$// for @lines;
    s/\x{2010}|\x{2212}/-/g for @lines;  # a hyphen or a minus as groff may show them
    my $whole = join "\n", map { s/^\s+//r =~ s/\s+/ /gr } @lines;
    (my $joined = $whole) =~ s/\n/ /g;
    my %checked;
    for my $phrase (@phrases) {
        next if $checked{$phrase}++;
        my $count = () = $joined =~ /\Q$phrase\E/g;
        my $kept = () = $whole =~ /\Q$phrase\E/g;
        if ($count == 0) {
            printf "%d columns: \"%s\" is not in the page as the source writes it\n", $columns, $phrase;
            ++$failures;
        } elsif ($kept < $count) {
            printf "%d columns: \"%s\" is broken across lines\n", $columns, $phrase;
            ++$failures;
        }
    }
    for my $i (0 .. $#lines - 1) {
        my ($this, $next) = @lines[$i, $i + 1];
        next if $this =~ /^[\s\d.,:-]*$/ || $next =~ /^[\s\d.,:-]*$/;
        if ($this =~ /(?:^|\s)-?\d(?:[\d.,]*\d)?-?$/ && $next =~ /^\s*(?:-?\d|$units)/) {
            printf "%d columns: a number parted from what follows it, lines %d-%d:\n%s\n%s\n", $columns,
                $i + 1, $i + 2, $this, $next;
            ++$failures;
        }
    }
}
print $failures ? "$failures failures\n" : "ok: " . scalar(@phrases) . " phrases whole at 72, 80 and 100 columns\n";
exit($failures ? 1 : 0);
