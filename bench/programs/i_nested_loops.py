s = 0
for i in range(1, 101):
    for j in range(1, 101):
        for k in range(1, 151):
            t = i * j + k
            if t % 7 == 3:
                s = s + t
print(s)
