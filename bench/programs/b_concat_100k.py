s = ''
for _ in range(100000):
    s = s + 'ab'
