#!/usr/bin/perl
# SPDX-License-Identifier: MIT
# wrap_ja_rows_test.pl [GROFF]: tools/wrap-ja.pl on lines made to put each of
# its rules at the margin: the text after padding of every length, so that the
# place in question falls at the end of a line for one of them. A break comes
# right before a command in backticks; none comes inside a compound word,
# between a number and its unit or a unit and the word after it (2 GiB 弱,
# 16 ビット PCM), before a word that binds to the one before it (それ以外, but
# a sentence may end before one), between a demonstrative and its kanji noun
# (その間, but などの|設定 and その|データ may break), between closing brackets
# and a particle after them, or at a space inside 「」. With GROFF, the rules that the manual shares are checked
# on the manual too, as man-ja-breaks.pl marks its breaks and groff sets them
# on a terminal of 72 columns.
use strict;
use warnings;
use utf8;
use FindBin;
use File::Temp qw(tempdir);
use open qw(:std :encoding(UTF-8));

my $folder = tempdir(CLEANUP => 1);

# The lines that wrap-ja.pl makes of each paragraph, in one run.
sub wrapped {
    my @texts = @_;
    open(my $out, '>', "$folder/in.md") or die "$folder/in.md: $!\n";
    print $out map { "$_\n\n" } @texts;
    close $out;
    system($^X, "$FindBin::Bin/../tools/wrap-ja.pl", "$folder/in.md", "$folder/out.txt") == 0
        or die "wrap-ja.pl failed\n";
    open(my $in, '<', "$folder/out.txt") or die "$folder/out.txt: $!\n";
    local $/;
    my @paragraphs = map { s/\n\z//r } split /\n\n/, <$in>;
    die "wrap-ja.pl made ", scalar @paragraphs, " paragraphs of ", scalar @texts, "\n" unless @paragraphs == @texts;
    return @paragraphs;
}

# The lines that groff sets of each paragraph of a manual page made of them,
# its break points added by man-ja-breaks.pl.
sub set {
    my ($groff, @texts) = @_;
    open(my $out, '>', "$folder/page.in") or die "$folder/page.in: $!\n";
    print $out ".TH ROWS 1\n.SH 説明\n", map { ".PP\n$_\n" } @texts;
    close $out;
    system($^X, "$FindBin::Bin/../tools/man-ja-breaks.pl", "$folder/page.in", "$folder/page.1") == 0
        or die "man-ja-breaks.pl failed\n";
    local $ENV{LC_ALL} = 'C.UTF-8';
    open(my $in, '-|', $groff, qw(-k -Wbreak -man -Tutf8 -rLL=70n -rcR=1 -P-cbou), "$folder/page.1")
        or die "$groff: $!\n";
    my $page = do { local $/; <$in> };
    close $in or die "$groff failed\n";
    # The paragraphs' lines, indented by 7, apart from the page's header,
    # heading and footer, and a blank line between two paragraphs.
    my $text = join "\n", map { /^ {7}(\S.*)/ ? $1 : /^\s*$/ ? '' : () } split /\n/, $page;
    my @paragraphs = split /\n\n+/, $text =~ s/^\n+|\n+$//gr;
    die "groff set ", scalar @paragraphs, " paragraphs of ", scalar @texts, "\n" unless @paragraphs == @texts;
    return @paragraphs;
}

my @rows = (
    # [name, text, a line break that must come for some padding, or one that
    #  never may, and whether the rule is the Notepad wrapper's alone]
    ['a break before a command', '、`pelkorn in.wav` を実行します。', qr/、\n`pelkorn/, 1, 'notepad'],
    ['a compound verb', '書き出さずに終わります。', qr/書き\n出/, 0],
    ['a compound noun', '読み飛ばします。', qr/読み\n飛/, 0],
    ['a number and its unit', 'では 2 GiB 弱です。', qr/2\nGiB/, 0],
    ['a unit and the word after it', 'では 2 GiB 弱です。', qr/GiB\n弱/, 0],
    ['a counter', 'ちょうど 12 行です。', qr/12\n行/, 0],
    ['a unit and the Latin word after it', '形式の 16 ビット PCM だけです。', qr/ビット\nPCM/, 0],
    ['以外 after the word it binds to', 'それ以外のデータです。', qr/それ\n以外/, 0],
    ['以上 after a number and its counter', 'ファイルが 2 つ以上あります。', qr/つ\n以上/, 0],
    ['以外 after a Latin word and a space', 'ASCII 以外の文字です。', qr/ASCII\n以外/, 0],
    ['a break before 以下 after a sentence', '例を示します。以下のとおりです。', qr/。\n以下/, 1],
    ['a demonstrative and its kanji noun', 'ので、その間は削除できません。', qr/その\n間/, 0],
    ['a demonstrative after a particle', 'ライブラリはどの変数も使いません。', qr/どの\n変/, 0],
    ['a break after などの, where どの ends another word', 'ロケールなどの設定を読みます。', qr/などの\n設定/, 1],
    ['a break after ここの', 'ここの設定を読みます。', qr/ここの\n設定/, 1],
    ['a break between a demonstrative and a katakana word', 'ので、そのデータを書き出します。', qr/その\nデータ/, 1],
    ['a particle after closing brackets', 'オプションは「--help」のような引数です。', qr/」\nの/, 0],
    ['a space inside 「」', '「ベータ: ワールドワイド言語サポート」を選びます。', qr/ベータ:\nワールド/, 0, 'notepad'],
);
my ($groff) = @ARGV;
my $failures = 0;
for my $row (@rows) {
    my ($name, $text, $break, $must, $notepad) = @$row;
    my @texts = map { ('あ' x $_) . $text } 0 .. 40;
    my @tools = (['the Notepad text', sub { wrapped(@texts) }]);
    push @tools, ['the manual', sub { set($groff, @texts) }] if defined $groff && !$notepad;
    for my $tool (@tools) {
        my $seen = grep { $_ =~ $break } $tool->[1]();
        next if !!$seen == !!$must;
        print "$name ($tool->[0]): ", ($must ? 'never breaks there' : 'breaks there'), "\n";
        ++$failures;
    }
}
print $failures ? "$failures failures\n" : "ok\n";
exit($failures ? 1 : 0);
