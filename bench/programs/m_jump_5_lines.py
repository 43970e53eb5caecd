a = 0
while True:
    a = a + 1
    if not a < 200000:
        break
print(a)
