#!/usr/bin/perl
# SPDX-License-Identifier: MIT
# markdown_ja_test.pl FILE: checks that a Japanese Markdown file keeps each
# paragraph, list item and table row on one source line where Japanese meets
# the line end: a browser shows a line break inside a paragraph as a space,
# and Japanese has none between its words. A line may still break where a
# space belongs, between two ASCII words.
use strict;
use warnings;
use utf8;
use FindBin;
use lib "$FindBin::Bin/../tools";
use JapaneseText qw(wide);
use open qw(:std :encoding(UTF-8));

my ($file) = @ARGV;
die "usage: markdown_ja_test.pl FILE\n" unless defined $file;
open(my $in, '<', $file) or die "$file: $!\n";
my @lines = map { chomp; $_ } <$in>;
close $in;

# Lines of running text: not blank, not code (indented by four or more
# beyond the list's own two, or fenced), not a heading, a table row or an
# image.
my ($fenced, $failures) = (0, 0);
my @text;
for my $i (0 .. $#lines) {
    my $line = $lines[$i];
    $fenced = !$fenced if $line =~ /^\s*```/;
    my $isText = !$fenced && $line =~ /\S/ && $line !~ /^(?: {4}| {6})/ && $line !~ /^\s*(?:#|\||!\[|```)/;
    $text[$i] = $isText;
}
for my $i (1 .. $#lines) {
    next unless $text[$i] && $text[$i - 1];
    my $next = $lines[$i];
    # A new list item starts a new block.
    next if $next =~ /^\s*(?:[-*+]|\d+\.)\s/;
    my ($end) = $lines[$i - 1] =~ /(\S)\s*$/;
    my ($start) = $next =~ /^\s*(\S)/;
    next unless wide($end) || wide($start);
    printf "%s:%d: a paragraph continues on the next line beside Japanese: %s\n", $file, $i + 1, $next;
    ++$failures;
}
print $failures ? "$failures failures\n" : "ok: $file\n";
exit($failures ? 1 : 0);
