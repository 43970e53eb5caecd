# A bubble sort of pseudo-random numbers, written out by hand.
n = 1000
s = 12345
a = []
for i in range(1, n + 1):
    s = (s * 1103 + 12345) % 65536
    while len(a) < i:
        a.append('')
    a[i - 1] = s
for i in range(1, n):
    m = n - i
    for j in range(1, m + 1):
        if a[j - 1] > a[j]:
            t = a[j - 1]
            a[j - 1] = a[j]
            a[j] = t
print(f"{a[0]},{a[1]},{a[n // 2 - 1]},{a[n - 1]}")
