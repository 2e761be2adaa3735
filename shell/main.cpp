// marbleflow: the screensaver's entry point.
int main()
{
    return 0;
}
