l = []
for i in range(1, 100000 + 1):
    while len(l) < i:
        l.append('')
    l[i - 1] = i
t = 0
for i in range(1, 100000 + 1):
    t = t + l[i - 1]
