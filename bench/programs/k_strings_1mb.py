# Half-width forms of the full-width characters the text holds (katakana, Latin,
# punctuation); hiragana has none.
HALF = str.maketrans({**{chr(0xFF01 + i): chr(0x21 + i) for i in range(94)},
                      "カ": "ｶ", "キ": "ｷ", "ク": "ｸ", "ケ": "ｹ", "コ": "ｺ",
                      "、": "､", "。": "｡", "「": "｢", "」": "｣", "　": " "})

u = "あいうえおカキクケコabcdefghijＡＢＣＤＥＦＧＨＩＪ0123456789ｱｲｳｴｵ、。「」"
t = u * 20000
n = 0
for _ in range(20000):
    n += len(t)
    n += t.find("ｴｵ、", 0) + 1
    n += t.find("ABC", 999899) + 1
    m = t[500000:500012]
    l = t[:12] + t[-12:]
    k = m.upper() + l.translate(HALF)
    n += len(k)
for _ in range(100):
    r = t.replace("abc", "xyz")
    n += len(r)
    r = t.upper()
    n += r.count("ABC")
    line = t.partition("\r\n")[0]
    entry = next((x[3:] for x in t.split("\r\n") if x.startswith("ab=")), "")
    n += t.count("\r\n") + 1 + len(line) + len(entry)
print(f"{n}/{k}/{r[:30]}")
