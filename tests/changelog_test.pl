#!/usr/bin/perl
# SPDX-License-Identifier: MIT
# changelog_test.pl CHANGELOG.md: checks the format that docs/development.md
# states (under Packages), which the Debian changelog is made from
# (cmake/debian.cmake):
# - each release's heading is "## VERSION - YYYY-MM-DD", newest first;
# - under a heading, each line is an item "- ..." or its continuation,
#   indented by two spaces, or empty;
# - no line is wider than 76 columns (a Japanese character takes two), so
#   that the Debian changelog's lines, indented two columns more, stay
#   within lintian's 80.
use strict;
use warnings;
use utf8;
use FindBin;
use lib "$FindBin::Bin/../tools";
use JapaneseText qw(wide);
use open qw(:std :encoding(UTF-8));

my ($file) = @ARGV;
die "usage: $0 CHANGELOG.md\n" unless defined $file;
open(my $in, '<', $file) or die "$file: $!\n";
my @lines = map { s/\r?\n\z//r } <$in>;
close $in;

my $failures = 0;
sub problem { printf "%s:%d: %s\n", $file, $_[0] + 1, $_[1]; ++$failures }

# A version as a list of numbers, to compare.
sub newer {
    my @a = split /\./, $_[0];
    my @b = split /\./, $_[1];
    for my $i (0 .. ($#a > $#b ? $#a : $#b)) {
        my $d = ($a[$i] // 0) <=> ($b[$i] // 0);
        return $d > 0 if $d;
    }
    return 0;
}

my ($entries, $last, $lastDate) = (0);
for my $i (0 .. $#lines) {
    my $line = $lines[$i];
    my $columns = 0;
    $columns += wide($_) ? 2 : 1 for split //, $line;
    problem($i, "$columns columns, more than 76") if $columns > 76 && ($entries || $line =~ /^## /);
    if ($line =~ /^## /) {
        if ($line !~ /^## (\d+(?:\.\d+)*) - (\d{4}-\d\d-\d\d)$/) {
            problem($i, "a heading that is not '## VERSION - YYYY-MM-DD'");
            next;
        }
        my ($version, $date) = ($1, $2);
        problem($i, "$version is not older than $last, above it") if defined $last && !newer($last, $version);
        problem($i, "$date is later than $lastDate, above it") if defined $lastDate && $date gt $lastDate;
        ($last, $lastDate) = ($version, $date);
        ++$entries;
        next;
    }
    next unless $entries;
    next if $line eq '' || $line =~ /^- \S/;
    if ($line =~ /^  \S/) {
        my $j = $i - 1;
        problem($i, "a continuation after an empty line or a heading")
            if $lines[$j] eq '' || $lines[$j] =~ /^## /;
        next;
    }
    problem($i, "neither an item ('- ') nor its continuation (two spaces)");
}
problem(0, "no release heading") unless $entries;
print $failures ? "$failures failures\n" : "ok: $entries releases\n";
exit($failures ? 1 : 0);
