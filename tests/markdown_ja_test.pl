#!/usr/bin/perl
# SPDX-License-Identifier: MIT
# markdown_ja_test.pl FILE: checks a Japanese Markdown file as a browser
# shows it:
# - each paragraph, list item and table row stays on one source line where
#   Japanese meets the line end: a browser shows a line break inside a
#   paragraph as a space, and Japanese has none between its words (a line may
#   still break where a space belongs, between two ASCII words);
# - no space between bold text and the Japanese beside it ("**メッセージ** は"
#   shows as 「メッセージ は」);
# - no bold that Markdown leaves unclosed: "**見出し。**本文" ends in
#   punctuation right before a letter, and shows its asterisks (write
#   "**見出し**。本文").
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
# Bold spans outside code.
my $punctuation = qr/[\p{P}\p{S}]/;
for my $i (0 .. $#lines) {
    next unless $text[$i];
    (my $line = $lines[$i]) =~ s/`[^`]*`/``/g;
    while ($line =~ /\*\*([^*]+)\*\*/g) {
        my ($inside, $from, $to) = ($1, $-[0], $+[0]);
        my $before = substr($line, 0, $from);
        my $after = substr($line, $to);
        my $problem;
        if ($after =~ /^ +(\S)/ && wide($1) && (wide(substr($inside, -1)) || substr($inside, -1) =~ $punctuation)) {
            $problem = 'a space after bold text, before Japanese';
        } elsif ($before =~ /(\S) +$/ && wide($1) && wide(substr($inside, 0, 1))) {
            $problem = 'a space before bold text, after Japanese';
        } elsif (substr($inside, -1) =~ $punctuation && $after =~ /^[^\s\p{P}\p{S}]/) {
            $problem = 'bold that ends in punctuation before a letter does not close';
        }
        next unless $problem;
        printf "%s:%d: %s: **%s**\n", $file, $i + 1, $problem, $inside;
        ++$failures;
    }
}
print $failures ? "$failures failures\n" : "ok: $file\n";
exit($failures ? 1 : 0);
