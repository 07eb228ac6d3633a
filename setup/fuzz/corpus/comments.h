/* 日本 $# English */
int a; /*$# only */
/*$$#define X 1*/
dir=$$SETUPDIR$$
