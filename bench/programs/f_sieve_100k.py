# A sieve of primes: a[i - 1] is 1 while i may be prime.
n = 100000
a = []
for i in range(2, n + 1):
    while len(a) < i:
        a.append('')
    a[i - 1] = 1
for i in range(2, n + 1):
    if a[i - 1] == 1:
        j = i * i
        while True:
            if j > n:
                break
            a[j - 1] = 0
            j = j + i
c = 0
for i in range(2, n + 1):
    c = c + a[i - 1]
print(c)
