s = 0


def fibo(n):
    global s
    if n < 2:
        s = s + n
    else:
        fibo(n - 1)
        fibo(n - 2)


fibo(25)
print(s)
