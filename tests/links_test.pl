#!/usr/bin/perl
# SPDX-License-Identifier: MIT
# links_test.pl FILE...: checks that every link in the Markdown FILEs leads
# somewhere: a relative link to a file that exists, and an anchor (#...), in
# the same document or another, to a heading there, as GitHub names its
# headings (lower case, punctuation dropped, spaces as hyphens, -1, -2 for
# repeats), or to an explicit <a id> or <a name>. A bold paragraph is no
# heading: a link to it leads nowhere.
use strict;
use warnings;
use utf8;
use File::Basename qw(dirname);
use open qw(:std :encoding(UTF-8));

# The anchors that a Markdown file offers.
my %anchors;
sub anchors {
    my ($file) = @_;
    return $anchors{$file} if $anchors{$file};
    open(my $in, '<', $file) or return {};
    my (%seen, %names, $fenced);
    while (my $line = <$in>) {
        $fenced = !$fenced if $line =~ /^\s*```/;
        next if $fenced;
        $names{$1} = 1 while $line =~ /<a\s+(?:id|name)="([^"]+)"/g;
        next unless $line =~ /^#{1,6}\s+(.*?)\s*#*\s*$/;
        my $text = $1;
        $text =~ s/`([^`]*)`/$1/g;            # code keeps its text
        $text =~ s/\[([^\]]*)\]\([^)]*\)/$1/g;  # a link keeps its text
        $text =~ s/[*_]{1,2}(\S[^*_]*)[*_]{1,2}/$1/g;
        my $slug = lc $text;
        $slug =~ s/[^\p{L}\p{N}\p{M} _-]//g;
        $slug =~ s/ /-/g;
        my $n = $seen{$slug}++;
        $names{$n ? "$slug-$n" : $slug} = 1;
    }
    close $in;
    return $anchors{$file} = \%names;
}

my $failures = 0;
for my $file (@ARGV) {
    open(my $in, '<', $file) or die "$file: $!\n";
    my @lines = <$in>;
    close $in;
    my $fenced;
    for my $i (0 .. $#lines) {
        $fenced = !$fenced if $lines[$i] =~ /^\s*```/;
        next if $fenced || $lines[$i] =~ /^(?: {4}| {6})/;
        (my $line = $lines[$i]) =~ s/`[^`]*`//g;
        while ($line =~ /\]\(([^)\s]+)\)|<a\s+href="([^"]+)"/g) {
            my $target = $1 // $2;
            next if $target =~ m{^[a-z]+:}i;  # another site
            my ($path, $anchor) = $target =~ /^([^#]*)(?:#(.*))?$/;
            my $where = $path eq '' ? $file : dirname($file) . "/$path";
            my $problem;
            if (!-e $where) {
                $problem = "no such file";
            } elsif (defined $anchor && $where =~ /\.md$/ && !anchors($where)->{$anchor}) {
                $problem = "no heading or anchor there";
            }
            next unless $problem;
            printf "%s:%d: %s: %s\n", $file, $i + 1, $problem, $target;
            ++$failures;
        }
    }
}
print $failures ? "$failures failures\n" : "ok\n";
exit($failures ? 1 : 0);
